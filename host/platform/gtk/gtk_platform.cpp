// GTK 3 + WebKitGTK 4.1 backend of the host's platform layer.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gtk/gpu_probe.hpp"
#include "platform/platform.hpp"

namespace quillmor::platform {

namespace {

using nlohmann::json;

// Dropped files travel to the page in memory; past this total the rest are left out.
constexpr gsize kMaxDropBytes = 64u << 20;
// How long a fullscreen or maximize call waits for the window manager before it answers anyway.
constexpr guint kStateChangeWaitMs = 1000;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool has_prefix(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

struct DroppedFile {
    std::string name, path, type;
    std::string base64;
    gint64 modified_ms = 0;
};

class GtkWindowImpl;

// --- app-private scheme: decode on a worker thread, answer on the UI thread --------------------

// Carries its own copy of the serving function: the window may be gone before a worker finishes.
struct SchemeJob {
    std::function<Response(const std::string&)> serve;
    std::string url;
    Response response;
};

class GtkWindowImpl final : public Window {
public:
    GtkWindowImpl(const WindowSettings& window_settings, std::span<const std::uint8_t> icon_png) : window_settings_(window_settings) {
        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        if (!window_) throw std::runtime_error("gtk_window_new failed");
        g_object_ref_sink(window_);
        gtk_window_set_title(window_, window_settings.title.c_str());
        gtk_window_set_default_size(window_, window_settings.width, window_settings.height);
        GdkGeometry hints{};
        hints.min_width = window_settings.min_width;
        hints.min_height = window_settings.min_height;
        gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_window_set_position(window_, window_settings.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
        gtk_window_set_decorated(window_, window_settings.decorated);
        gtk_window_set_resizable(window_, window_settings.resizable);
        gtk_window_set_role(window_, window_settings.label.c_str());
        set_icon(icon_png);
        paint_background_black();

        g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
        g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
        g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
        g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
        g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
        g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
        g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale), this);
        GtkSettings* settings = gtk_settings_get_default();
        g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme), this);
        g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme), this);

        if (window_settings.visible) gtk_widget_show(GTK_WIDGET(window_));
        if (window_settings.focused) gtk_window_present(window_);
        theme_ = theme();
    }

    ~GtkWindowImpl() override {
        if (deferred_timeout_) g_source_remove(deferred_timeout_);
        for (DeferredReply& d : deferred_) {
            webkit_script_message_reply_unref(d.reply);
            g_object_unref(d.context);
        }
        GtkSettings* settings = gtk_settings_get_default();
        if (settings) g_signal_handlers_disconnect_by_data(settings, this);
        if (window_) {
            g_signal_handlers_disconnect_by_data(window_, this);
            if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_));
            g_object_unref(window_);
        }
    }

    bool destroyed() const { return destroyed_; }

    // --- web view ------------------------------------------------------------------------------

    void create_web_view(const WebViewSetup& setup) override {
        setup_ = setup;
        g_mkdir_with_parents(setup.data_dir.c_str(), 0700);
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
            "base-data-directory", setup.data_dir.c_str(), "base-cache-directory", setup.cache_dir.c_str(), nullptr);
        context_ = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        if (!context_) throw std::runtime_error("cannot create the web context");
        webkit_web_context_register_uri_scheme(context_, setup.scheme.c_str(), on_scheme_request, this, nullptr);
        g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this);

        content_ = webkit_user_content_manager_new();
        WebKitUserScript* page_script = webkit_user_script_new(
            setup.page_world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        WebKitUserScript* bridge_script = webkit_user_script_new_for_world(
            setup.bridge_world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, setup.bridge_world_name.c_str(), nullptr, nullptr);
        // The bridge world's script goes first so its listener exists before the page can call.
        webkit_user_content_manager_add_script(content_, bridge_script);
        webkit_user_content_manager_add_script(content_, page_script);
        webkit_user_script_unref(page_script);
        webkit_user_script_unref(bridge_script);
        if (!webkit_user_content_manager_register_script_message_handler_with_reply(
                content_, setup.message_handler_name.c_str(), setup.bridge_world_name.c_str()))
            throw std::runtime_error("cannot register the bridge's message handler");
        const std::string signal = "script-message-with-reply-received::" + setup.message_handler_name;
        g_signal_connect(content_, signal.c_str(), G_CALLBACK(on_script_message), this);

        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_enable_javascript(settings, TRUE);
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, setup.console_to_stdout);
        webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
        webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
        // Without accelerated compositing WebKit paints layers straight into the view's backing
        // store: far cheaper than compositing them through a software GL.
        if (setup.compositing == Compositing::Software)
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                             content_, "settings", settings, nullptr));
        g_object_unref(settings);
        if (!view_) throw std::runtime_error("webkit_web_view_new failed");
        GdkRGBA black{0, 0, 0, 1};
        black.red = ((window_settings_.background_rgba >> 24) & 0xff) / 255.0;
        black.green = ((window_settings_.background_rgba >> 16) & 0xff) / 255.0;
        black.blue = ((window_settings_.background_rgba >> 8) & 0xff) / 255.0;
        webkit_web_view_set_background_color(view_, &black);

        g_signal_connect(view_, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                               WebKitHitTestResult*, gpointer) -> gboolean {
                             return TRUE;  // the page shows its own menu
                         }),
                         nullptr);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
        g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
        g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
        g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(on_zoom), nullptr);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
        g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
        g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
        g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
        g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);

        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show(GTK_WIDGET(view_));
        gtk_widget_grab_focus(GTK_WIDGET(view_));
        emit_event("window.created", json{{"label", window_settings_.label}});
        emit_event("webview.created", json{{"label", window_settings_.label}});
        load_page(setup.start_url);
    }

    void close() override {
        if (!destroyed_) gtk_window_close(window_);
    }

    // --- HostOps -------------------------------------------------------------------------------

    void set_fullscreen(bool on) override {
        expect_state(GDK_WINDOW_STATE_FULLSCREEN, on);
        on ? gtk_window_fullscreen(window_) : gtk_window_unfullscreen(window_);
    }
    void set_decorations(bool on) override { gtk_window_set_decorated(window_, on); }
    void start_dragging() override {
        // The call travels from the web process after the press; when the button is already up
        // again (a quick click), starting a move would leave the window stuck to the pointer.
        if (!press_.valid) return;
        gtk_window_begin_move_drag(window_, static_cast<gint>(press_.button), static_cast<gint>(press_.x_root),
                                   static_cast<gint>(press_.y_root), press_.time);
        press_.valid = false;
    }
    void toggle_maximize() override {
        const bool maximize = !(state() & GDK_WINDOW_STATE_MAXIMIZED);
        expect_state(GDK_WINDOW_STATE_MAXIMIZED, maximize);
        maximize ? gtk_window_maximize(window_) : gtk_window_unmaximize(window_);
    }

    WindowFlags flags() override {
        const GdkWindowState s = state();
        WindowFlags f;
        f.fullscreen = s & GDK_WINDOW_STATE_FULLSCREEN;
        f.maximized = s & GDK_WINDOW_STATE_MAXIMIZED;
        f.minimized = s & GDK_WINDOW_STATE_ICONIFIED;
        f.always_on_top = s & GDK_WINDOW_STATE_ABOVE;
        f.decorated = gtk_window_get_decorated(window_);
        f.focused = gtk_window_is_active(window_);
        f.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
        f.enabled = gtk_widget_is_sensitive(GTK_WIDGET(window_));
        f.resizable = gtk_window_get_resizable(window_);
        f.maximizable = f.resizable;
        f.minimizable = true;
        f.closable = gtk_window_get_deletable(window_);
        return f;
    }
    std::string title() override {
        const char* t = gtk_window_get_title(window_);
        return t ? t : "";
    }
    std::string theme() override {
        gboolean prefer_dark = FALSE;
        gchar* name = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                     &name, nullptr);
        const bool dark = prefer_dark || (name && lower(name).find("dark") != std::string::npos);
        g_free(name);
        return dark ? "dark" : "light";
    }
    double scale_factor() override { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }
    Point inner_position() override {
        GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
        gint x = 0, y = 0;
        if (w) gdk_window_get_origin(w, &x, &y);
        return physical(x, y);
    }
    Point outer_position() override {
        GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
        GdkRectangle r{};
        if (w) gdk_window_get_frame_extents(w, &r);
        return physical(r.x, r.y);
    }
    Extent inner_size() override {
        const int s = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
        return {gtk_widget_get_allocated_width(GTK_WIDGET(window_)) * s,
                gtk_widget_get_allocated_height(GTK_WIDGET(window_)) * s};
    }
    Extent outer_size() override {
        GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
        if (!w) return inner_size();
        GdkRectangle r{};
        gdk_window_get_frame_extents(w, &r);
        Point p = physical(r.width, r.height);
        return {p.x, p.y};
    }
    std::optional<Monitor> current_monitor() override {
        GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
        if (!w) return std::nullopt;
        GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(w), w);
        return m ? std::optional(describe(m)) : std::nullopt;
    }
    std::optional<Monitor> primary_monitor() override {
        GdkDisplay* d = gdk_display_get_default();
        GdkMonitor* m = gdk_display_get_primary_monitor(d);
        if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
        return m ? std::optional(describe(m)) : std::nullopt;
    }
    std::vector<Monitor> available_monitors() override {
        std::vector<Monitor> out;
        GdkDisplay* d = gdk_display_get_default();
        for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) out.push_back(describe(gdk_display_get_monitor(d, i)));
        return out;
    }
    std::optional<Monitor> monitor_from_point(double x, double y) override {
        for (const Monitor& m : available_monitors()) {
            if (x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
                y < m.position.y + m.size.height)
                return m;
        }
        return std::nullopt;
    }
    Point cursor_position() override {
        GdkDisplay* d = gdk_display_get_default();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(d));
        gint x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        return physical(x, y);
    }
    void emit_event(std::string_view name, const json& payload) override {
        const std::string script =
            "window.__quillmorHost && window.__quillmorHost.emit(" + json(std::string(name)).dump() + ", " +
            payload.dump() + ");";
        run_in_bridge_world(script);
    }
    std::string shell_version() override {
        return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
               std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
    }
    std::optional<std::string> well_known_directory(std::string_view name) override {
        const std::string id = "com.duziruredazader.quillmor";
        auto special = [](GUserDirectory which) -> std::optional<std::string> {
            const char* d = g_get_user_special_dir(which);
            return d ? std::optional<std::string>(d) : std::nullopt;
        };
        if (name == "home") return g_get_home_dir();
        if (name == "temp") return g_get_tmp_dir();
        if (name == "data" || name == "localData") return g_get_user_data_dir();
        if (name == "config") return g_get_user_config_dir();
        if (name == "cache") return g_get_user_cache_dir();
        if (name == "appData" || name == "appLocalData") return std::string(g_get_user_data_dir()) + "/" + id;
        if (name == "appConfig") return std::string(g_get_user_config_dir()) + "/" + id;
        if (name == "appCache") return std::string(g_get_user_cache_dir()) + "/" + id;
        if (name == "download") return download_dir();
        if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
        if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
        if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
        if (name == "audio") return special(G_USER_DIRECTORY_MUSIC);
        if (name == "video") return special(G_USER_DIRECTORY_VIDEOS);
        if (name == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        if (name == "template") return special(G_USER_DIRECTORY_TEMPLATES);
        return std::nullopt;
    }

    static std::string download_dir() {
        const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        // Without a configured folder GLib answers with the home folder; use ~/Downloads then.
        if (!d || std::string(d) == g_get_home_dir()) return std::string(g_get_home_dir()) + "/Downloads";
        return d;
    }

private:
    struct Press {
        bool valid = false;
        guint button = 0;
        double x_root = 0, y_root = 0;
        guint32 time = 0;
    };

    GdkWindowState state() const {
        GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
        return w ? gdk_window_get_state(w) : GdkWindowState(0);
    }

    Point physical(int x, int y) const {
        const int s = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
        return {x * s, y * s};
    }

    static Monitor describe(GdkMonitor* m) {
        GdkRectangle geo{}, work{};
        gdk_monitor_get_geometry(m, &geo);
        gdk_monitor_get_workarea(m, &work);
        const int s = gdk_monitor_get_scale_factor(m);
        const char* model = gdk_monitor_get_model(m);
        const char* maker = gdk_monitor_get_manufacturer(m);
        std::string name = model ? model : (maker ? maker : "");
        return {name, {geo.x * s, geo.y * s}, {geo.width * s, geo.height * s}, {work.x * s, work.y * s},
                {work.width * s, work.height * s}, static_cast<double>(s)};
    }

    void set_icon(std::span<const std::uint8_t> png) {
        if (png.empty()) return;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (!loader) return;
        if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window_, icon);
        }
        g_object_unref(loader);
    }

    void paint_background_black() {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, "window.quillmor-main { background-color: #000000; }", -1, nullptr);
        GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window_));
        gtk_style_context_add_class(style, "quillmor-main");
        gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    }

    void run_in_bridge_world(const std::string& script) {
        if (!view_) return;
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                            setup_.bridge_world_name.c_str(), nullptr, nullptr, nullptr, nullptr);
    }

    // --- loading the page ----------------------------------------------------------------------

    bool is_app_url(const std::string& uri) const {
        return uri == setup_.origin || has_prefix(uri, setup_.origin + "/") || has_prefix(uri, setup_.origin + "?") ||
               has_prefix(uri, setup_.origin + "#");
    }

    // Top-level documents of the app origin are handed over in one piece: WebKit parses a large
    // document that arrives through a scheme handler in small chunks, and its big inline scripts
    // then take far longer to run.
    void load_page(const std::string& url) {
        struct Job {
            GtkWindowImpl* owner;  // only touched back on the UI thread
            std::function<Response(const std::string&)> serve;
            std::string url;
            Response response;
        };
        auto* job = new Job{this, setup_.serve, url, {}};
        GTask* task = g_task_new(nullptr, nullptr, [](GObject*, GAsyncResult* result, gpointer) {
            auto* j = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
            GtkWindowImpl* self = j->owner;
            if (!self->destroyed_ && self->view_) {
                if (j->response.status == 200) {
                    GBytes* bytes = g_bytes_new(j->response.body.data(), j->response.body.size());
                    const std::string type = j->response.header("Content-Type");
                    self->bytes_load_uri_ = j->url;
                    webkit_web_view_load_bytes(self->view_, bytes, type.c_str(), "UTF-8", j->url.c_str());
                    g_bytes_unref(bytes);
                } else {
                    // Let the scheme handler give its error answer.
                    self->bytes_load_uri_ = j->url;
                    webkit_web_view_load_uri(self->view_, j->url.c_str());
                }
            }
        }, nullptr);
        g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
        g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
            auto* j = static_cast<Job*>(data);
            j->response = j->serve(j->url);
            g_task_return_boolean(t, TRUE);
        });
        g_object_unref(task);
    }

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        auto* job = new SchemeJob{self->setup_.serve, webkit_uri_scheme_request_get_uri(request), {}};
        GTask* task = g_task_new(nullptr, nullptr, [](GObject*, GAsyncResult* result, gpointer req) {
            auto* j = static_cast<SchemeJob*>(g_task_get_task_data(G_TASK(result)));
            auto* pending = WEBKIT_URI_SCHEME_REQUEST(req);
            finish_scheme_request(pending, j->response);
            g_object_unref(pending);
        }, g_object_ref(request));
        g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<SchemeJob*>(p); });
        g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
            auto* j = static_cast<SchemeJob*>(data);
            j->response = j->serve(j->url);
            g_task_return_boolean(t, TRUE);
        });
        g_object_unref(task);
    }

    static void finish_scheme_request(WebKitURISchemeRequest* request, Response& response) {
        // The body moves into GBytes without a copy; GLib frees it when WebKit is done with it.
        auto* body = new std::vector<std::uint8_t>(std::move(response.body));
        GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                   [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                                   body);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_status(r, static_cast<guint>(response.status), nullptr);
        const std::string type = response.header("Content-Type");
        if (!type.empty()) webkit_uri_scheme_response_set_content_type(r, type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
        webkit_uri_scheme_response_set_http_headers(r, headers);
        webkit_uri_scheme_request_finish_with_response(request, r);
        g_object_unref(r);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    // --- navigation policy ---------------------------------------------------------------------

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
                WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
                const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                if (self->is_app_url(uri)) {
                    if (self->bytes_load_uri_ == uri) {
                        self->bytes_load_uri_.clear();
                        webkit_policy_decision_use(decision);
                        return TRUE;
                    }
                    // The page's own reloads and links back to the app: serve them in one piece.
                    webkit_policy_decision_ignore(decision);
                    self->load_page(uri);
                    return TRUE;
                }
                // blob: and data: carry the page's downloads; about: is an empty frame.
                if (has_prefix(uri, "blob:") || has_prefix(uri, "data:") || has_prefix(uri, "about:")) {
                    webkit_policy_decision_use(decision);
                    return TRUE;
                }
                // The window never leaves the app: followed links, dropped links and the like stop here.
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
                auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
                open_outside(webkit_navigation_policy_decision_get_navigation_action(nav));
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                auto* resp = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                const std::string uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(resp));
                const bool main_document = webkit_response_policy_decision_is_main_frame_main_resource(resp);
                // A blob or data document in the main frame would replace the page: save it instead.
                if (!webkit_response_policy_decision_is_mime_type_supported(resp) ||
                    (main_document && !self->is_app_url(uri))) {
                    webkit_policy_decision_download(decision);
                    return TRUE;
                }
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            default:
                return FALSE;
        }
    }

    // Links the page opens in a new window (target=_blank, window.open) go to the user's browser;
    // the host never opens a second window.
    static void open_outside(WebKitNavigationAction* action) {
        const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!has_prefix(lower(uri), "http://") && !has_prefix(lower(uri), "https://")) return;
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
            std::fprintf(stderr, "quillmor: cannot open %s in the browser: %s\n", uri.c_str(),
                         error ? error->message : "unknown error");
            g_clear_error(&error);
        }
    }

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
        open_outside(action);
        return nullptr;
    }

    // --- downloads -----------------------------------------------------------------------------

    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
        webkit_download_set_allow_overwrite(download, FALSE);
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
        g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer) {
                             std::fprintf(stderr, "quillmor: download failed: %s\n", error ? error->message : "?");
                         }),
                         nullptr);
    }

    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
        const std::string dir = download_dir();
        g_mkdir_with_parents(dir.c_str(), 0755);
        gchar* base = g_path_get_basename(suggested && *suggested ? suggested : "download");
        std::string name = base;
        g_free(base);
        if (name.empty() || name == "." || name == ".." || name == "/") name = "download";
        const std::size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
        std::string path = dir + "/" + name;
        for (int n = 1; g_file_test(path.c_str(), G_FILE_TEST_EXISTS); ++n)
            path = dir + "/" + stem + " (" + std::to_string(n) + ")" + ext;
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        webkit_download_set_destination(download, uri);
        g_free(uri);
        return TRUE;
    }

    // --- input the web view must not act on ----------------------------------------------------

    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer user_data) {
        // The page cannot report screen coordinates: the move starts from the real press.
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        if (event->type == GDK_BUTTON_PRESS) {
            self->press_ = {true, event->button, event->x_root, event->y_root, event->time};
        }
        return FALSE;
    }

    static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        if (event->button == self->press_.button) self->press_.valid = false;
        return FALSE;
    }

    // Nothing may zoom the page (keys, wheel, or anything WebKit adds later): hold it at 1.
    static void on_zoom(WebKitWebView* view, GParamSpec*, gpointer) {
        if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        std::fprintf(stderr, "quillmor: the web process ended (%s); reloading the page\n",
                     reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory");
        if (!self->destroyed_) self->load_page(self->setup_.start_url);
    }

    // --- window events -------------------------------------------------------------------------

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer user_data) {
        static_cast<GtkWindowImpl*>(user_data)->emit_event("window.close_requested", nullptr);
        return FALSE;
    }
    static void on_destroy(GtkWidget*, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        self->emit_event("window.destroyed", nullptr);
        self->destroyed_ = true;
        self->view_ = nullptr;
        gtk_main_quit();
    }
    static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        Point pos = self->physical(event->x, event->y);
        Point size = self->physical(event->width, event->height);
        if (size.x != self->last_size_.width || size.y != self->last_size_.height) {
            self->last_size_ = {size.x, size.y};
            self->emit_event("window.resized", json{{"width", size.x}, {"height", size.y}});
        }
        if (pos.x != self->last_pos_.x || pos.y != self->last_pos_.y) {
            self->last_pos_ = pos;
            self->emit_event("window.moved", json{{"x", pos.x}, {"y", pos.y}});
        }
        return FALSE;
    }
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer user_data) {
        static_cast<GtkWindowImpl*>(user_data)->emit_event("window.focus", nullptr);
        return FALSE;
    }
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer user_data) {
        static_cast<GtkWindowImpl*>(user_data)->emit_event("window.blur", nullptr);
        return FALSE;
    }
    static void on_scale(GObject*, GParamSpec*, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        Extent size = self->inner_size();
        self->emit_event("window.scale_changed", json{{"scaleFactor", self->scale_factor()},
                                                      {"size", {{"width", size.width}, {"height", size.height}}}});
    }
    static void on_theme(GObject*, GParamSpec*, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        const std::string now = self->theme();
        if (now == self->theme_) return;
        self->theme_ = now;
        self->emit_event("window.theme_changed", now);
    }

    // --- bridge messages -----------------------------------------------------------------------

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        if (!jsc_value_is_string(value)) return TRUE;  // not ours: dropped
        gchar* text = jsc_value_to_string(value);
        const std::string message = text ? text : "";
        g_free(text);
        self->expected_.reset();
        std::optional<std::string> answer = self->setup_.on_message(message);
        // A dropped call gets no reply; the bridge world leaves the page's promise unsettled.
        if (!answer) return TRUE;
        if (self->expected_) {
            // The window manager carries out fullscreen and maximize a moment later: answer once
            // the window is in the new state, so the page reads it back as it asked.
            self->deferred_.push_back({webkit_script_message_reply_ref(reply),
                                       JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), *answer,
                                       *self->expected_});
            self->expected_.reset();
            if (!self->deferred_timeout_)
                self->deferred_timeout_ = g_timeout_add(kStateChangeWaitMs, on_deferred_timeout, self);
            return TRUE;
        }
        send_reply(reply, jsc_value_get_context(value), *answer);
        return TRUE;
    }

    // The reply's value must live in the context the message came from.
    static void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& answer) {
        JSCValue* result = jsc_value_new_string(context, answer.c_str());
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
    }

    struct ExpectedState {
        GdkWindowState bit;
        bool on;
    };
    struct DeferredReply {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
        std::string answer;
        ExpectedState until;
    };

    void expect_state(GdkWindowState bit, bool on) {
        if (static_cast<bool>(state() & bit) != on) expected_ = ExpectedState{bit, on};
    }

    // Sends the replies whose window state has arrived; all of them when `all`.
    void flush_deferred(bool all) {
        const GdkWindowState now = state();
        std::vector<DeferredReply> keep;
        for (DeferredReply& d : deferred_) {
            if (all || static_cast<bool>(now & d.until.bit) == d.until.on) {
                send_reply(d.reply, d.context, d.answer);
                webkit_script_message_reply_unref(d.reply);
                g_object_unref(d.context);
            } else {
                keep.push_back(std::move(d));
            }
        }
        deferred_ = std::move(keep);
        if (deferred_.empty() && deferred_timeout_) {
            g_source_remove(deferred_timeout_);
            deferred_timeout_ = 0;
        }
    }

    static gboolean on_deferred_timeout(gpointer data) {
        auto* self = static_cast<GtkWindowImpl*>(data);
        self->deferred_timeout_ = 0;
        // The window manager may refuse or ignore the request; the call still settles.
        self->flush_deferred(true);
        return G_SOURCE_REMOVE;
    }

    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer user_data) {
        static_cast<GtkWindowImpl*>(user_data)->flush_deferred(false);
        return FALSE;
    }

    // --- file drops ----------------------------------------------------------------------------
    // WebKitGTK no longer hands files dropped from other programs to the page. The host takes
    // such drags itself and replays them in the page as the page's own drag-and-drop events.

    static bool offers_files(GdkDragContext* context) {
        if (gtk_drag_get_source_widget(context)) return false;  // a drag inside the page itself
        for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next) {
            gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(l->data));
            const bool uri_list = name && std::string(name) == "text/uri-list";
            g_free(name);
            if (uri_list) return true;
        }
        return false;
    }

    static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                   gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        if (!offers_files(context)) return FALSE;
        self->cancel_pending_leave();
        if (self->drag_context_ != context) {
            self->drag_context_ = context;
            self->drag_paths_.clear();
            self->drag_drop_pending_ = false;
            gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        }
        self->drag_x_ = x;
        self->drag_y_ = y;
        self->run_in_bridge_world("window.__quillmorHost && window.__quillmorHost.dragMove(" + std::to_string(x) +
                                  ", " + std::to_string(y) + ", " + json(self->drag_paths_).dump() + ");");
        gdk_drag_status(context, GDK_ACTION_COPY, time);
        return TRUE;
    }

    void cancel_pending_leave() {
        if (leave_source_) {
            g_source_remove(leave_source_);
            leave_source_ = 0;
        }
    }

    static void on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        if (context != self->drag_context_) return;
        g_signal_stop_emission_by_name(self->view_, "drag-leave");
        // GTK sends a leave right before every drop: only act when no drop follows.
        self->cancel_pending_leave();
        self->leave_source_ = g_idle_add(
            [](gpointer data) -> gboolean {
                auto* s = static_cast<GtkWindowImpl*>(data);
                s->leave_source_ = 0;
                if (s->drag_drop_pending_) return G_SOURCE_REMOVE;
                s->drag_context_ = nullptr;
                s->run_in_bridge_world("window.__quillmorHost && window.__quillmorHost.dragLeave();");
                return G_SOURCE_REMOVE;
            },
            self);
    }

    static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                 gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        if (context != self->drag_context_ && !offers_files(context)) return FALSE;
        self->cancel_pending_leave();
        self->drag_context_ = context;
        self->drag_drop_pending_ = true;
        self->drag_x_ = x;
        self->drag_y_ = y;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        return TRUE;
    }

    static void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                      guint, guint time, gpointer user_data) {
        auto* self = static_cast<GtkWindowImpl*>(user_data);
        if (context != self->drag_context_) return;
        g_signal_stop_emission_by_name(self->view_, "drag-data-received");
        std::vector<std::string> paths;
        if (gchar** uris = gtk_selection_data_get_uris(data)) {
            for (gchar** u = uris; *u; ++u) {
                if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
                    paths.emplace_back(path);
                    g_free(path);
                }
            }
            g_strfreev(uris);
        }
        self->drag_paths_ = paths;
        if (!self->drag_drop_pending_) return;
        self->drag_drop_pending_ = false;
        self->drag_context_ = nullptr;
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
        // A dropped link (no local files) is refused: the page never navigates away.
        if (paths.empty())
            self->run_in_bridge_world("window.__quillmorHost && window.__quillmorHost.dragLeave();");
        else
            self->deliver_drop(self->drag_x_, self->drag_y_, std::move(paths));
    }

    // Reads the dropped files off the UI thread, then replays the drop in the page.
    void deliver_drop(int x, int y, std::vector<std::string> paths) {
        struct Job {
            GtkWindowImpl* owner;
            int x, y;
            std::vector<std::string> paths;
            std::vector<DroppedFile> files;
        };
        auto* job = new Job{this, x, y, std::move(paths), {}};
        GTask* task = g_task_new(nullptr, nullptr, [](GObject*, GAsyncResult* result, gpointer) {
            auto* j = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
            if (j->owner->destroyed_) return;
            json files = json::array();
            for (const DroppedFile& f : j->files)
                files.push_back({{"name", f.name}, {"type", f.type}, {"data", f.base64}, {"lastModified", f.modified_ms}});
            j->owner->run_in_bridge_world("window.__quillmorHost && window.__quillmorHost.drop(" + std::to_string(j->x) +
                                          ", " + std::to_string(j->y) + ", " + json(j->paths).dump() + ", " +
                                          files.dump() + ");");
        }, nullptr);
        g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
        g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
            auto* j = static_cast<Job*>(data);
            gsize total = 0;
            for (const std::string& path : j->paths) {
                GFile* file = g_file_new_for_path(path.c_str());
                GFileInfo* info = g_file_query_info(file, "standard::*,time::modified", G_FILE_QUERY_INFO_NONE,
                                                    nullptr, nullptr);
                g_object_unref(file);
                if (!info) continue;
                const bool regular = g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR;
                const goffset size = g_file_info_get_size(info);
                DroppedFile f;
                f.path = path;
                f.name = g_file_info_get_display_name(info);
                const char* ctype = g_file_info_get_content_type(info);
                if (ctype) {
                    gchar* mime = g_content_type_get_mime_type(ctype);
                    if (mime && std::string(mime) != "application/octet-stream") f.type = mime;
                    g_free(mime);
                }
                if (GDateTime* mtime = g_file_info_get_modification_date_time(info)) {
                    f.modified_ms = g_date_time_to_unix(mtime) * 1000 + g_date_time_get_microsecond(mtime) / 1000;
                    g_date_time_unref(mtime);
                }
                g_object_unref(info);
                if (!regular || size < 0 || total + static_cast<gsize>(size) > kMaxDropBytes) {
                    std::fprintf(stderr, "quillmor: dropped item %s left out (not a file or too large)\n", path.c_str());
                    continue;
                }
                gchar* contents = nullptr;
                gsize length = 0;
                if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) continue;
                total += length;
                gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(contents), length);
                f.base64 = encoded;
                g_free(encoded);
                g_free(contents);
                j->files.push_back(std::move(f));
            }
            g_task_return_boolean(t, TRUE);
        });
        g_object_unref(task);
    }

    WindowSettings window_settings_;
    WebViewSetup setup_;
    GtkWindow* window_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
    bool destroyed_ = false;
    std::string bytes_load_uri_;
    Press press_;
    Extent last_size_{-1, -1};
    Point last_pos_{INT32_MIN, INT32_MIN};
    std::string theme_;
    GdkDragContext* drag_context_ = nullptr;
    std::vector<std::string> drag_paths_;
    bool drag_drop_pending_ = false;
    int drag_x_ = 0, drag_y_ = 0;
    guint leave_source_ = 0;
    std::optional<ExpectedState> expected_;
    std::vector<DeferredReply> deferred_;
    guint deferred_timeout_ = 0;

    friend class GtkPlatform;
};

class GtkPlatform final : public Platform {
public:
    std::string os_name() const override { return "linux"; }

    void init() override {
        GError* error = nullptr;
        if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
            std::string message = "cannot open the display";
            if (error && error->message && *error->message) message += std::string(": ") + error->message;
            const char* display = g_getenv("DISPLAY");
            const char* wayland = g_getenv("WAYLAND_DISPLAY");
            if (!(display && *display) && !(wayland && *wayland)) message += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            g_clear_error(&error);
            throw std::runtime_error(message);
        }
        initialised_ = true;
    }

    CompositingFacts compositing_facts() override { return gtk::probe_gpu(); }

    std::unique_ptr<Window> create_window(const WindowSettings& window_settings, std::span<const std::uint8_t> icon_png) override {
        return std::make_unique<GtkWindowImpl>(window_settings, icon_png);
    }

    void run(Window& window) override {
        auto& w = static_cast<GtkWindowImpl&>(window);
        // Closing the window the normal way lets the web view finish writing what the page stored.
        auto on_signal = [](gpointer data) -> gboolean {
            static_cast<GtkWindowImpl*>(data)->close();
            return G_SOURCE_CONTINUE;
        };
        const guint sigint = g_unix_signal_add(SIGINT, on_signal, &w);
        const guint sigterm = g_unix_signal_add(SIGTERM, on_signal, &w);
        if (!w.destroyed()) gtk_main();
        g_source_remove(sigint);
        g_source_remove(sigterm);
        // The window is gone, and with it the web view; release the context that owned its processes.
        if (w.context_) {
            g_object_unref(w.context_);
            w.context_ = nullptr;
        }
        if (w.content_) {
            g_object_unref(w.content_);
            w.content_ = nullptr;
        }
    }

    void show_error(const std::string& title, const std::string& message) override {
        if (!initialised_) return;
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                                   message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }

    std::string user_data_dir() const override { return g_get_user_data_dir(); }
    std::string user_cache_dir() const override { return g_get_user_cache_dir(); }

private:
    bool initialised_ = false;
};

}  // namespace

std::unique_ptr<Platform> create_platform() { return std::make_unique<GtkPlatform>(); }

}  // namespace quillmor::platform
