/*
 * Builds the GTK window, answers queries about it and the monitors, and turns GTK signals into
 * named events with JSON payloads for the sink given to the constructor. GTK calls the static
 * handlers with the object itself as user data, so they must be disconnected before the object
 * goes away. Sizes and positions leave here in physical pixels, that is, GTK's logical values
 * times a scale factor. Changes of window state are only requested here; the outcome comes back
 * later through the state and configure handlers. The last size, position and theme are remembered
 * so that repeated signals stay quiet, and the last mouse press is kept for a window move.
 */
#include "platform/gtk/main_window.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/gtk/callbacks.hpp"

namespace quillmor::platform::gtk {

namespace {

using nlohmann::json;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 give where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Scales by the monitor's own factor, not the window's: a 1280 by 720 monitor at x 1280 with scale
// 2 is reported as 2560 by 1440 at x 2560. The name is the model, else the manufacturer, else
// empty, since GDK may know neither.
Monitor describe(GdkMonitor* m) {
    GdkRectangle geo{}, work{};
    gdk_monitor_get_geometry(m, &geo);
    gdk_monitor_get_workarea(m, &work);
    const int s = gdk_monitor_get_scale_factor(m);
    const char* model = gdk_monitor_get_model(m);
    const char* maker = gdk_monitor_get_manufacturer(m);
    std::string name = model ? model : (maker ? maker : "");
    return {name,
            {geo.x * s, geo.y * s},
            {geo.width * s, geo.height * s},
            {work.x * s, work.y * s},
            {work.width * s, work.height * s},
            static_cast<double>(s)};
}

MainWindow* self_of(gpointer data) { return static_cast<MainWindow*>(data); }

// The work area of the monitor the window opens on (the primary one); empty without a monitor.
GdkRectangle opening_workarea() {
    GdkRectangle work{};
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return work;
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    // A display may name no primary monitor; the first one stands in for it.
    if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (m) gdk_monitor_get_workarea(m, &work);
    return work;
}

}  // namespace

MainWindow::MainWindow(const WindowSettings& settings, std::span<const std::uint8_t> icon_png, EventSink events)
    : settings_(settings), events_(std::move(events)) {
    // GTK holds its own reference to a toplevel until gtk_widget_destroy. The one taken here keeps
    // the pointer usable after the user has closed the window, when the destructor still reads it.
    window_ = retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
    if (!window_) throw std::runtime_error("gtk_window_new failed");
    GtkWindow* w = window_.get();
    gtk_window_set_title(w, settings.title.c_str());
    gtk_window_set_default_size(w, settings.width, settings.height);
    // A window manager may keep a window to its least size even in fullscreen (openbox does): one
    // larger than the screen would push part of the console off a small screen, so it is at most
    // the work area.
    const GdkRectangle work = opening_workarea();
    GdkGeometry hints{};
    // With a least width of 1200 and a work area 1024 wide, the hint becomes 1024. A width of 0
    // means no monitor was found, and the setting then stands as it is. Both values are logical
    // pixels, so no scaling is needed.
    hints.min_width = work.width > 0 ? std::min(settings.min_width, work.width) : settings.min_width;
    hints.min_height = work.height > 0 ? std::min(settings.min_height, work.height) : settings.min_height;
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(w, settings.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    gtk_window_set_decorated(w, settings.decorated);
    gtk_window_set_resizable(w, settings.resizable);
    gtk_window_set_role(w, settings.label.c_str());
    set_icon(icon_png);
    paint_background(settings.background_rgba);

    // Connected before the window is shown, so that its first size, position and focus events
    // reach the sink too.
    g_signal_connect(w, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(w, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(w, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(w, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(w, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(w, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(w, "notify::scale-factor", G_CALLBACK(on_scale), this);
    // The settings object is shared and outlives this window, which is why the destructor has to
    // disconnect from it separately.
    GtkSettings* gtk_settings = gtk_settings_get_default();
    g_signal_connect(gtk_settings, "notify::gtk-theme-name", G_CALLBACK(on_theme), this);
    g_signal_connect(gtk_settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme), this);

    if (settings.visible) gtk_widget_show(GTK_WIDGET(w));
    // Presenting also shows a hidden window, so `focused` puts the window on screen even when
    // `visible` is off.
    if (settings.focused) gtk_window_present(w);
    // The starting theme is only recorded, not reported; on_theme compares later changes with it.
    theme_ = theme();
}

// Handlers go before the window is destroyed, so a teardown from here does not run on_destroy: no
// event is sent, on_destroyed is not called and the main loop is not told to quit. When GTK has
// already destroyed the window, only the handlers and our reference are left to release.
MainWindow::~MainWindow() {
    if (GtkSettings* gtk_settings = gtk_settings_get_default())
        g_signal_handlers_disconnect_by_data(gtk_settings, this);
    // The content widget is borrowed and dies with the window, so its pointer may be used only
    // while destroyed_ is false.
    if (content_ && !destroyed_) g_signal_handlers_disconnect_by_data(content_, this);
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_.get(), this);
        if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
    }
}

// Takes the same path as the user's close button: GTK raises delete-event, on_delete reports it,
// and the window is then destroyed.
void MainWindow::close() {
    if (!destroyed_) gtk_window_close(window_.get());
}

// There is no GdkWindow until the widget is realized; until then no state bit is set.
GdkWindowState MainWindow::state() const {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    return w ? gdk_window_get_state(w) : GdkWindowState(0);
}

// Uses the window's current scale factor: at scale 2, (100, 50) becomes (200, 100).
Point MainWindow::physical(int x, int y) const {
    const int s = gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
    return {x * s, y * s};
}

// An empty image means no icon is wanted and is not an error. A broken one is reported and the
// window goes on without it.
void MainWindow::set_icon(std::span<const std::uint8_t> png) {
    if (png.empty()) return;
    GErrorHolder error;
    auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", error.out()));
    // The image is complete only after the close, so the pixbuf is fetched last. The first step to
    // fail skips the rest, which leaves its error as the one reported. The window takes its own
    // reference to the pixbuf, so the loader may go.
    if (loader && gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), error.out()) &&
        gdk_pixbuf_loader_close(loader.get(), error.out())) {
        if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get())) gtk_window_set_icon(window_.get(), icon);
        return;
    }
    report_failure("cannot load the window icon", error.message());
}

void MainWindow::paint_background(unsigned rgba) {
    // Seen until the page paints: never a white flash.
    char css_text[96];
    // The colour is packed as RRGGBBAA and the shift drops the alpha: 0x1e2030ff becomes #1e2030.
    // The padding to six digits keeps leading zeros, without which 0x001020ff would give a
    // malformed colour.
    std::snprintf(css_text, sizeof css_text, "window.quillmor-main { background-color: #%06x; }", rgba >> 8);
    auto css = adopt(gtk_css_provider_new());
    GErrorHolder error;
    if (!gtk_css_provider_load_from_data(css.get(), css_text, -1, error.out()))
        report_failure("cannot style the window", error.message());
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window_.get()));
    gtk_style_context_add_class(style, "quillmor-main");
    // The provider is added to this window's style context alone, so other widgets keep their
    // look.
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(css.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Expects one content widget that lives as long as the window: only the last one passed is
// remembered for disconnecting.
void MainWindow::track_presses(GtkWidget* content) {
    content_ = content;
    g_signal_connect(content, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(content, "button-release-event", G_CALLBACK(on_button_release), this);
}

// --- operations ----------------------------------------------------------------------------------

void MainWindow::set_fullscreen(bool on) {
    // Only a request to the window manager; the page hears of the change from on_window_state once
    // it has happened.
    on ? gtk_window_fullscreen(window_.get()) : gtk_window_unfullscreen(window_.get());
}

void MainWindow::set_decorations(bool on) {
    // Without this check, a call that changes nothing would still send a mode event.
    if (static_cast<bool>(gtk_window_get_decorated(window_.get())) == on) return;
    gtk_window_set_decorated(window_.get(), on);
    // on_window_state reports only fullscreen and maximized changes, so a change of decorations
    // has to be announced here.
    emit_mode();
}

// The window's mode for the page: what decides, for one, whether the page shows its drag strip.
// A change of mode need not change the view's size (a window as large as the screen leaving
// fullscreen), so it is reported on its own.
void MainWindow::emit_mode() {
    const WindowFlags f = flags();
    events_("window.mode_changed",
            json{{"fullscreen", f.fullscreen}, {"maximized", f.maximized}, {"decorated", f.decorated}});
}

void MainWindow::start_dragging() {
    // The call travels from the web process after the press; when the button is already up
    // again (a quick click), starting a move would leave the window stuck to the pointer.
    if (!press_.valid) return;
    gtk_window_begin_move_drag(window_.get(), static_cast<gint>(press_.button), static_cast<gint>(press_.x_root),
                               static_cast<gint>(press_.y_root), press_.time);
    // One press starts at most one move. The window manager takes over the pointer during the
    // move, so the release may never reach on_button_release to clear it.
    press_.valid = false;
}

void MainWindow::toggle_maximize() {
    if (state() & GDK_WINDOW_STATE_MAXIMIZED)
        gtk_window_unmaximize(window_.get());
    else
        gtk_window_maximize(window_.get());
}

WindowFlags MainWindow::flags() const {
    // One snapshot serves all the state bits, so they agree with each other. Before the window is
    // realized they are all false.
    const GdkWindowState s = state();
    GtkWindow* w = window_.get();
    WindowFlags f;
    f.fullscreen = s & GDK_WINDOW_STATE_FULLSCREEN;
    f.maximized = s & GDK_WINDOW_STATE_MAXIMIZED;
    f.minimized = s & GDK_WINDOW_STATE_ICONIFIED;
    f.always_on_top = s & GDK_WINDOW_STATE_ABOVE;
    f.decorated = gtk_window_get_decorated(w);
    f.focused = gtk_window_is_active(w);
    f.visible = gtk_widget_get_visible(GTK_WIDGET(w));
    f.enabled = gtk_widget_is_sensitive(GTK_WIDGET(w));
    f.resizable = gtk_window_get_resizable(w);
    f.maximizable = f.resizable;
    f.minimizable = true;
    f.closable = gtk_window_get_deletable(w);
    return f;
}

std::string MainWindow::title() const {
    const char* t = gtk_window_get_title(window_.get());
    return t ? t : "";
}

std::string MainWindow::theme() const {
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
                 nullptr);
    GCharPtr owned(name);
    // Either sign is enough: the prefer-dark setting, or a theme name with "dark" in it in any
    // case, such as "Adwaita-dark".
    const bool dark = prefer_dark || (name && lower(name).find("dark") != std::string::npos);
    return dark ? "dark" : "light";
}

double MainWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_.get())); }

// The origin of the window's own area, without the window manager's frame; outer_position includes
// that frame. Both give (0, 0) before the window is realized.
Point MainWindow::inner_position() const {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    gint x = 0, y = 0;
    if (w) gdk_window_get_origin(w, &x, &y);
    return physical(x, y);
}

Point MainWindow::outer_position() const {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    GdkRectangle r{};
    if (w) gdk_window_get_frame_extents(w, &r);
    return physical(r.x, r.y);
}

Extent MainWindow::inner_size() const {
    GtkWidget* w = GTK_WIDGET(window_.get());
    const int s = gtk_widget_get_scale_factor(w);
    return {gtk_widget_get_allocated_width(w) * s, gtk_widget_get_allocated_height(w) * s};
}

Extent MainWindow::outer_size() const {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    // No frame exists before the window is realized, so the inner size stands in.
    if (!w) return inner_size();
    GdkRectangle r{};
    gdk_window_get_frame_extents(w, &r);
    Point p = physical(r.width, r.height);
    return {p.x, p.y};
}

std::optional<Monitor> MainWindow::current_monitor() const {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    if (!w) return std::nullopt;
    GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(w), w);
    return m ? std::optional(describe(m)) : std::nullopt;
}

std::optional<Monitor> MainWindow::primary_monitor() {
    GdkDisplay* d = gdk_display_get_default();
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    return m ? std::optional(describe(m)) : std::nullopt;
}

std::vector<Monitor> MainWindow::available_monitors() {
    std::vector<Monitor> out;
    GdkDisplay* d = gdk_display_get_default();
    const int n = gdk_display_get_n_monitors(d);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(describe(gdk_display_get_monitor(d, i)));
    return out;
}

std::optional<Monitor> MainWindow::monitor_from_point(double x, double y) {
    for (const Monitor& m : available_monitors()) {
        // The right and bottom edges are exclusive: with two monitors 1920 wide side by side, x =
        // 1920 belongs to the second only. The point must be in physical pixels, like the
        // monitors' own values.
        if (x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
            y < m.position.y + m.size.height)
            return m;
    }
    return std::nullopt;
}

Point MainWindow::cursor_position() const {
    GdkDisplay* d = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(d));
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return physical(x, y);
}

// --- events ----------------------------------------------------------------------------------------

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    return guarded("window close request", FALSE, [&] {
        self_of(data)->events_("window.close_requested", nullptr);
        // FALSE lets GTK go on to destroy the window; the event announces the close and cannot
        // stop it.
        return FALSE;
    });
}

void MainWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = self_of(data);
    guarded("window destroyed", [&] { self->events_("window.destroyed", nullptr); });
    // Set before the callback, so that code run from on_destroyed already sees destroyed() as true
    // and close() does nothing.
    self->destroyed_ = true;
    if (self->on_destroyed) self->on_destroyed();
    gtk_main_quit();
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    return guarded("window configure", FALSE, [&] {
        auto* self = self_of(data);
        Point pos = self->physical(event->x, event->y);
        Point size = self->physical(event->width, event->height);
        // GTK sends one signal for moves and resizes alike, so each half is compared on its own: a
        // plain move sends only window.moved. The starting values of -1 and INT32_MIN match no
        // real window, so the first signal reports both.
        if (size.x != self->last_size_.width || size.y != self->last_size_.height) {
            self->last_size_ = {size.x, size.y};
            self->events_("window.resized", json{{"width", size.x}, {"height", size.y}});
        }
        if (pos.x != self->last_pos_.x || pos.y != self->last_pos_.y) {
            self->last_pos_ = pos;
            self->events_("window.moved", json{{"x", pos.x}, {"y", pos.y}});
        }
        return FALSE;
    });
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    return guarded("window state", FALSE, [&] {
        auto* self = self_of(data);
        // Runs for every state change, focus included, whereas the mode event below is kept to the
        // two bits the page is told about.
        if (auto& changed = self->on_state_changed) changed();
        if (event->changed_mask & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED)) self->emit_mode();
        return FALSE;
    });
}

gboolean MainWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    return guarded("window focus", FALSE, [&] {
        self_of(data)->events_("window.focus", nullptr);
        return FALSE;
    });
}

gboolean MainWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    return guarded("window blur", FALSE, [&] {
        self_of(data)->events_("window.blur", nullptr);
        return FALSE;
    });
}

void MainWindow::on_scale(GObject*, GParamSpec*, gpointer data) {
    guarded("window scale", [&] {
        auto* self = self_of(data);
        // The physical size follows the scale even when the logical one stays: 800 by 600 going
        // from scale 1 to 2 is reported as 1600 by 1200. last_size_ is left alone, so a later
        // configure signal still sends window.resized.
        Extent size = self->inner_size();
        self->events_("window.scale_changed", json{{"scaleFactor", self->scale_factor()},
                                                   {"size", {{"width", size.width}, {"height", size.height}}}});
    });
}

void MainWindow::on_theme(GObject*, GParamSpec*, gpointer data) {
    guarded("theme change", [&] {
        auto* self = self_of(data);
        const std::string now = self->theme();
        // Two settings lead here, and a change in one may leave the result as it was: a new theme
        // name changes nothing while prefer-dark is on.
        if (now == self->theme_) return;
        self->theme_ = now;
        self->events_("window.theme_changed", now);
    });
}

gboolean MainWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = self_of(data);
    // For a double click GDK adds a GDK_2BUTTON_PRESS event to the plain presses; only the plain
    // ones are recorded. FALSE passes the click on to the content.
    if (event->type == GDK_BUTTON_PRESS)
        self->press_ = {true, event->button, event->x_root, event->y_root, event->time};
    return FALSE;
}

gboolean MainWindow::on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = self_of(data);
    // Letting go of another button does not end the recorded press, so a drag with the first
    // button can still start.
    if (event->button == self->press_.button) self->press_.valid = false;
    return FALSE;
}

}  // namespace quillmor::platform::gtk
