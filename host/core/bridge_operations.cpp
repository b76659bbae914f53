/*
 * Holds the table that maps each operation name to the function that carries it out.
 * Bridge::handle finds an entry by name and calls it with a CallContext and the parsed arguments;
 * the handler reads its arguments through the checking helpers, acts on the host operations or the
 * configuration, and returns the json value for the reply. A handler that cannot do its work
 * throws, and the bridge turns that into a rejection. The permission list is built from the same
 * table.
 */
#include "bridge_operations.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge.hpp"
#include "config.hpp"

namespace quillmor {

using nlohmann::json;

namespace {

// In these initialisers a list made up of pairs that each start with a string becomes a json
// object, so this gives {"x":…,"y":…} and not nested arrays.
json to_json(Point p) { return {{"x", p.x}, {"y", p.y}}; }
json to_json(Extent e) { return {{"width", e.width}, {"height", e.height}}; }
// The work area is nested as its own position and size under "workArea", next to those of the
// whole monitor. The key names are what the page reads, so renaming one changes the reply.
json to_json(const Monitor& m) {
    return {{"name", m.name},
            {"position", to_json(m.position)},
            {"size", to_json(m.size)},
            {"workArea", {{"position", to_json(m.work_position)}, {"size", to_json(m.work_size)}}},
            {"scaleFactor", m.scale_factor}};
}
// No monitor is a normal answer, sent as null instead of an error.
json to_json(const std::optional<Monitor>& m) { return m ? to_json(*m) : json(nullptr); }

// Arguments come from the page: read them defensively and name what is wrong.
const json& arg(const json& args, const char* name) {
    // Arguments that are not an object, such as an array, are reported as missing too. The type is
    // tested first, so at() is reached only for a name that exists. The reference returned points
    // into args and is valid as long as args is.
    if (!args.is_object() || !args.contains(name)) throw std::runtime_error(std::string("missing argument: ") + name);
    return args.at(name);
}
bool bool_arg(const json& args, const char* name) {
    const json& v = arg(args, name);
    // There is no conversion from other types: 1 and "true" are both refused. The string and
    // number readers are equally strict.
    if (!v.is_boolean()) throw std::runtime_error(std::string("argument ") + name + " must be a boolean");
    return v.get<bool>();
}
std::string string_arg(const json& args, const char* name) {
    const json& v = arg(args, name);
    if (!v.is_string()) throw std::runtime_error(std::string("argument ") + name + " must be a string");
    return v.get<std::string>();
}
double number_arg(const json& args, const char* name) {
    const json& v = arg(args, name);
    // Integers and fractions are both accepted and come back as a double.
    if (!v.is_number()) throw std::runtime_error(std::string("argument ") + name + " must be a number");
    return v.get<double>();
}
std::vector<std::string> strings_arg(const json& args, const char* name) {
    const json& v = arg(args, name);
    if (!v.is_array()) throw std::runtime_error(std::string("argument ") + name + " must be an array of strings");
    std::vector<std::string> out;
    // One wrong item refuses the whole call, with the same text as for a value that is no array.
    // An empty array is accepted and gives an empty list.
    for (const json& item : v) {
        if (!item.is_string())
            throw std::runtime_error(std::string("argument ") + name + " must be an array of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::string current_dir() {
    char buf[PATH_MAX];
    // getcwd fails when, for instance, the working directory has been deleted or its path does not
    // fit the buffer. The root then serves as the base, so path.resolve still returns an absolute
    // path.
    if (!getcwd(buf, sizeof buf)) return "/";
    return buf;
}

using Ctx = CallContext;
// The json null that stands for "no value", both as the reply of operations that return nothing
// and as the payload of an event sent without one.
const json kNone = nullptr;

// The member pointer is a template argument, so each flag gets its own plain function with the
// handler's signature and no captured state. The flags are asked for on each call, not remembered
// between calls.
template <bool WindowFlags::*flag>
json window_flag(Ctx& c, const json&) {
    return c.ops.flags().*flag;
}

// Permitted, but this host has no images, menus, tray or resources to act on.
json unavailable(Ctx& c, const json&) {
    // Reaches the page as a rejection such as "menu.new is not available in this host", which
    // differs from the ACL text for an operation that is not permitted.
    throw std::runtime_error(std::string(c.operation) + " is not available in this host");
}

json monitors(Ctx& c, const json&) {
    // Starting from an explicit array makes the reply [] when there are no monitors; a default
    // json would be null.
    json list = json::array();
    for (const Monitor& m : c.ops.available_monitors()) list.push_back(to_json(m));
    return list;
}

json emit_to_all(Ctx& c, const json& args) {
    // The event name is required and must be a string; the payload may be any json value and
    // becomes null when left out.
    c.ops.emit_event(string_arg(args, "event"), args.value("payload", kNone));
    return kNone;
}

json emit_to(Ctx& c, const json& args) {
    // Events go just to the window the call was made for. Another target is not an error: nothing
    // is emitted, and the call still resolves with null.
    if (string_arg(args, "target") == c.window_label)
        c.ops.emit_event(string_arg(args, "event"), args.value("payload", kNone));
    return kNone;
}

// Looks up a directory by name and optionally appends a relative path to it. An unknown name
// rejects the call and repeats the name in the message.
json resolve_directory(Ctx& c, const json& args) {
    const std::string name = string_arg(args, "directory");
    auto dir = c.ops.well_known_directory(name);
    if (!dir) throw std::runtime_error("unknown directory: " + name);
    std::string path = *dir;
    // A path that is missing, empty or not a string is ignored, and the directory is returned just
    // as the host gave it. Otherwise join also normalises the result. The type is tested before
    // get, which would throw on another type.
    if (args.contains("path") && args.at("path").is_string() && !args.at("path").get<std::string>().empty())
        path = paths::join({path, args.at("path").get<std::string>()});
    return path;
}

// Wraps an expression run for its effect in a handler that replies null. The lambda captures
// nothing, so the expression can use just c, args and names visible at file level. The void casts
// avoid warnings about unused parameters in entries that need only one of them, or neither.
#define NONE_AFTER(expr)                   \
    [](Ctx& c, const json& args) -> json { \
        (void)c;                           \
        (void)args;                        \
        expr;                              \
        return kNone;                      \
    }
// Like the macro above, but the expression's value is the reply. A comma outside parentheses would
// split the macro's argument, so event.listen has a pair of its own. Its comma operator first
// checks that "event" is a string, then yields the current listener number and steps it; the first
// number is 1.
#define VALUE(expr)                        \
    [](Ctx& c, const json& args) -> json { \
        (void)c;                           \
        (void)args;                        \
        return expr;                       \
    }

// Each entry is both the handler and the grant in the default permission table, so adding a row
// opens the operation to the page. Names are matched exactly and should be unique, since a lookup
// stops at the first match. Operations without meaning here take one of two forms: those answering
// null let the page carry on, while those set to unavailable make its call reject.
constexpr Operation kOperations[] = {
    // window: the standing default set plus the three the display modes need
    {"window.set_fullscreen", NONE_AFTER(c.ops.set_fullscreen(bool_arg(args, "on")))},
    {"window.set_decorations", NONE_AFTER(c.ops.set_decorations(bool_arg(args, "on")))},
    {"window.start_dragging", NONE_AFTER(c.ops.start_dragging())},
    {"window.toggle_maximize", NONE_AFTER(c.ops.toggle_maximize())},
    {"window.is_fullscreen", window_flag<&WindowFlags::fullscreen>},
    {"window.is_decorated", window_flag<&WindowFlags::decorated>},
    {"window.is_maximized", window_flag<&WindowFlags::maximized>},
    {"window.is_minimized", window_flag<&WindowFlags::minimized>},
    {"window.is_focused", window_flag<&WindowFlags::focused>},
    {"window.is_visible", window_flag<&WindowFlags::visible>},
    {"window.is_enabled", window_flag<&WindowFlags::enabled>},
    {"window.is_resizable", window_flag<&WindowFlags::resizable>},
    {"window.is_maximizable", window_flag<&WindowFlags::maximizable>},
    {"window.is_minimizable", window_flag<&WindowFlags::minimizable>},
    {"window.is_closable", window_flag<&WindowFlags::closable>},
    {"window.is_always_on_top", window_flag<&WindowFlags::always_on_top>},
    {"window.title", VALUE(c.ops.title())},
    {"window.theme", VALUE(c.ops.theme())},
    {"window.scale_factor", VALUE(c.ops.scale_factor())},
    {"window.inner_position", VALUE(to_json(c.ops.inner_position()))},
    {"window.outer_position", VALUE(to_json(c.ops.outer_position()))},
    {"window.inner_size", VALUE(to_json(c.ops.inner_size()))},
    {"window.outer_size", VALUE(to_json(c.ops.outer_size()))},
    {"window.current_monitor", VALUE(to_json(c.ops.current_monitor()))},
    {"window.primary_monitor", VALUE(to_json(c.ops.primary_monitor()))},
    {"window.available_monitors", monitors},
    {"window.monitor_from_point",
     VALUE(to_json(c.ops.monitor_from_point(number_arg(args, "x"), number_arg(args, "y"))))},
    {"window.cursor_position", VALUE(to_json(c.ops.cursor_position()))},
    {"window.get_all_windows", VALUE(json::array({c.config.main_window.label}))},
    {"window.activity_name", VALUE(kNone)},  // mobile platforms only
    {"window.scene_identifier", VALUE(kNone)},
    // app
    {"app.version", VALUE(c.config.identity.version)},
    {"app.name", VALUE(c.config.identity.product_name)},
    {"app.identifier", VALUE(c.config.identity.identifier)},
    {"app.shell_version", VALUE(c.ops.shell_version())},
    {"app.bundle_type", VALUE("unpackaged")},
    {"app.supports_multiple_windows", VALUE(true)},
    // The back button exists on mobile platforms only: nothing to listen to here.
    {"app.register_listener", VALUE(kNone)},
    {"app.remove_listener", VALUE(kNone)},
    // event
    {"event.listen", VALUE((string_arg(args, "event"), c.next_listener_id++))},
    {"event.unlisten", VALUE(kNone)},
    {"event.emit", emit_to_all},
    {"event.emit_to", emit_to},
    // webview
    {"webview.get_all_webviews",
     VALUE(json::array({{{"label", c.config.main_window.label}, {"windowLabel", c.config.main_window.label}}}))},
    {"webview.webview_position", VALUE(to_json(Point{0, 0}))},  // it fills its window
    {"webview.webview_size", VALUE(to_json(c.ops.inner_size()))},
    {"webview.internal_toggle_devtools", VALUE(kNone)},  // developer tools stay off
    // path
    {"path.basename", VALUE(paths::basename(string_arg(args, "path"), args.value("ext", std::string())))},
    {"path.dirname", VALUE(paths::dirname(string_arg(args, "path")))},
    {"path.extname", VALUE(paths::extname(string_arg(args, "path")))},
    {"path.is_absolute", VALUE(paths::is_absolute(string_arg(args, "path")))},
    {"path.join", VALUE(paths::join(strings_arg(args, "paths")))},
    {"path.normalize", VALUE(paths::normalize(string_arg(args, "path")))},
    {"path.resolve", VALUE(paths::resolve(strings_arg(args, "paths"), current_dir()))},
    {"path.resolve_directory", resolve_directory},
    // image
    {"image.new", unavailable},
    {"image.from_bytes", unavailable},
    {"image.from_path", unavailable},
    {"image.rgba", unavailable},
    {"image.size", unavailable},
    // menu
    {"menu.new", unavailable},
    {"menu.create_default", unavailable},
    {"menu.get", unavailable},
    {"menu.append", unavailable},
    {"menu.prepend", unavailable},
    {"menu.insert", unavailable},
    {"menu.remove", unavailable},
    {"menu.remove_at", unavailable},
    {"menu.items", unavailable},
    {"menu.text", unavailable},
    {"menu.set_text", unavailable},
    {"menu.is_enabled", unavailable},
    {"menu.set_enabled", unavailable},
    {"menu.is_checked", unavailable},
    {"menu.set_checked", unavailable},
    {"menu.set_icon", unavailable},
    {"menu.set_accelerator", unavailable},
    {"menu.popup", unavailable},
    {"menu.set_as_app_menu", unavailable},
    {"menu.set_as_window_menu", unavailable},
    {"menu.set_as_help_menu_for_nsapp", unavailable},
    {"menu.set_as_windows_menu_for_nsapp", unavailable},
    // tray
    {"tray.new", unavailable},
    {"tray.get_by_id", unavailable},
    {"tray.remove_by_id", unavailable},
    {"tray.set_icon", unavailable},
    {"tray.set_icon_as_template", unavailable},
    {"tray.set_icon_with_as_template", unavailable},
    {"tray.set_menu", unavailable},
    {"tray.set_show_menu_on_left_click", unavailable},
    {"tray.set_temp_dir_path", unavailable},
    {"tray.set_title", unavailable},
    {"tray.set_tooltip", unavailable},
    {"tray.set_visible", unavailable},
    // resources
    {"resources.close", unavailable},
};

#undef NONE_AFTER
#undef VALUE

}  // namespace

// The span refers to the static table, so it and pointers from find_operation stay valid for the
// whole run.
std::span<const Operation> bridge_operations() { return kOperations; }

const Operation* find_operation(std::string_view name) {
    // A linear search in table order, case-sensitive and without prefixes: "window" alone finds
    // nothing.
    auto it = std::find_if(std::begin(kOperations), std::end(kOperations),
                           [name](const Operation& op) { return op.name == name; });
    // An unknown name gives null, which the caller has to test before using the handler;
    // Bridge::handle turns it into a rejection.
    return it == std::end(kOperations) ? nullptr : &*it;
}

}  // namespace quillmor
