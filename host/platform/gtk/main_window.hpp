#pragma once
// The one top-level window: its settings, its operations for the bridge, and its events.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "host_ops.hpp"
#include "platform/gtk/glib_handles.hpp"

namespace quillmor::platform::gtk {

class MainWindow {
public:
    // Window events for the page: (name, payload).
    using EventSink = std::function<void(std::string_view, const nlohmann::json&)>;

    MainWindow(const WindowSettings& settings, std::span<const std::uint8_t> icon_png, EventSink events);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    GtkWindow* widget() const { return window_.get(); }
    bool destroyed() const { return destroyed_; }
    GdkWindowState state() const;
    void close();

    // Called when the window manager changes the window's state (fullscreen, maximized, ...).
    std::function<void()> on_state_changed;
    // Called once the window is destroyed (the web view inside it with it).
    std::function<void()> on_destroyed;

    // The move starts from the real press: the page cannot report screen coordinates.
    void track_presses(GtkWidget* content);

    void set_fullscreen(bool on);
    void set_decorations(bool on);
    void start_dragging();
    void toggle_maximize();
    WindowFlags flags() const;
    std::string title() const;
    std::string theme() const;
    double scale_factor() const;
    Point inner_position() const;
    Point outer_position() const;
    Extent inner_size() const;
    Extent outer_size() const;
    std::optional<Monitor> current_monitor() const;
    static std::optional<Monitor> primary_monitor();
    static std::vector<Monitor> available_monitors();
    static std::optional<Monitor> monitor_from_point(double x, double y);
    Point cursor_position() const;

private:
    struct Press {
        bool valid = false;
        guint button = 0;
        double x_root = 0, y_root = 0;
        guint32 time = 0;
    };

    Point physical(int x, int y) const;
    void set_icon(std::span<const std::uint8_t> png);
    void paint_background(unsigned rgba);
    void emit_mode();

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static void on_scale(GObject*, GParamSpec*, gpointer self);
    static void on_theme(GObject*, GParamSpec*, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);

    WindowSettings settings_;
    EventSink events_;
    GObjectPtr<GtkWindow> window_;
    GtkWidget* content_ = nullptr;  // tracked for presses; owned by the window
    bool destroyed_ = false;
    Press press_;
    Extent last_size_{-1, -1};
    Point last_pos_{INT32_MIN, INT32_MIN};
    std::string theme_;
};

}  // namespace quillmor::platform::gtk
