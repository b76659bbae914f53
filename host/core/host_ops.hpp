#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmor {

struct Point {
    int x = 0, y = 0;
};
struct Extent {
    int width = 0, height = 0;
};
struct Monitor {
    std::string name;
    Point position;  // physical pixels
    Extent size;
    Point work_position;
    Extent work_size;
    double scale_factor = 1.0;
};

struct WindowFlags {
    bool fullscreen = false, decorated = false, maximized = false, minimized = false, focused = false, visible = false,
         enabled = false, resizable = false, maximizable = false, minimizable = false, closable = false,
         always_on_top = false;
};

// What the bridge needs of the platform's window and web view. Every method is called on the
// UI thread; a failure is thrown as std::runtime_error with the platform's own text.
class HostOps {
public:
    virtual ~HostOps() = default;

    virtual void set_fullscreen(bool on) = 0;
    virtual void set_decorations(bool on) = 0;
    virtual void start_dragging() = 0;
    virtual void toggle_maximize() = 0;

    virtual WindowFlags flags() = 0;
    virtual std::string title() = 0;
    virtual std::string theme() = 0;  // "light" or "dark"
    virtual double scale_factor() = 0;
    virtual Point inner_position() = 0;
    virtual Point outer_position() = 0;
    virtual Extent inner_size() = 0;
    virtual Extent outer_size() = 0;
    virtual std::optional<Monitor> current_monitor() = 0;
    virtual std::optional<Monitor> primary_monitor() = 0;
    virtual std::vector<Monitor> available_monitors() = 0;
    virtual std::optional<Monitor> monitor_from_point(double x, double y) = 0;
    virtual Point cursor_position() = 0;

    // Broadcasts a host event to the page's listeners.
    virtual void emit_event(std::string_view name, const nlohmann::json& payload) = 0;

    virtual std::string shell_version() = 0;
    // A well-known folder ("home", "download", "appData", ...); nothing when unknown.
    virtual std::optional<std::string> well_known_directory(std::string_view name) = 0;
};

}  // namespace quillmor
