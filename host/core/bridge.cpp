#include "bridge.hpp"

#include <unistd.h>

#include <climits>
#include <stdexcept>

#include "acl.hpp"

namespace quillmor {

using nlohmann::json;

std::string CallOutcome::reply_json() const {
    if (kind == Kind::Resolved) return json{{"ok", true}, {"value", value}}.dump();
    return json{{"ok", false}, {"error", error}}.dump();
}

namespace {

json to_json(Point p) { return {{"x", p.x}, {"y", p.y}}; }
json to_json(Extent e) { return {{"width", e.width}, {"height", e.height}}; }
json to_json(const Monitor& m) {
    return {{"name", m.name},
            {"position", to_json(m.position)},
            {"size", to_json(m.size)},
            {"workArea", {{"position", to_json(m.work_position)}, {"size", to_json(m.work_size)}}},
            {"scaleFactor", m.scale_factor}};
}
json to_json(const std::optional<Monitor>& m) { return m ? to_json(*m) : json(nullptr); }

// Arguments come from the page: read them defensively and name what is wrong.
const json& arg(const json& args, const char* name) {
    if (!args.is_object() || !args.contains(name)) throw std::runtime_error(std::string("missing argument: ") + name);
    return args.at(name);
}
bool bool_arg(const json& args, const char* name) {
    const json& v = arg(args, name);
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
    if (!v.is_number()) throw std::runtime_error(std::string("argument ") + name + " must be a number");
    return v.get<double>();
}
std::vector<std::string> strings_arg(const json& args, const char* name) {
    const json& v = arg(args, name);
    if (!v.is_array()) throw std::runtime_error(std::string("argument ") + name + " must be an array of strings");
    std::vector<std::string> out;
    for (const json& item : v) {
        if (!item.is_string()) throw std::runtime_error(std::string("argument ") + name + " must be an array of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::string current_dir() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "/";
    return buf;
}

}  // namespace

namespace paths {

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        start = end + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;  // nothing above the root
        }
        parts.push_back(seg);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    if (out.empty()) return absolute ? "/" : ".";
    if (trailing && out != "/") out += '/';
    return out;
}

std::string basename(std::string_view path, std::string_view ext) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.remove_suffix(ext.size());
    return std::string(base);
}

std::string dirname(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string extname(std::string_view path) {
    std::string base = basename(path);
    std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return base.substr(dot + 1);
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += p;
    }
    return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
    std::string resolved;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->empty()) continue;
        resolved = resolved.empty() ? *it : *it + "/" + resolved;
        if (is_absolute(*it)) break;
    }
    if (!is_absolute(resolved)) resolved = std::string(cwd) + (resolved.empty() ? "" : "/" + resolved);
    std::string out = normalize(resolved);
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace paths

Bridge::Bridge(const Config& config, std::string launch_key, HostOps& ops)
    : config_(config), launch_key_(std::move(launch_key)), ops_(ops) {}

CallOutcome Bridge::handle(std::string_view message, std::string_view window_label) {
    CallOutcome outcome;
    json msg = json::parse(message, nullptr, /*allow_exceptions=*/false);
    // Anything that is not a well-formed call carrying our key is dropped unanswered, like a wrong key.
    if (!msg.is_object()) return outcome;
    auto key = msg.find("key");
    if (key == msg.end() || !key->is_string() || key->get_ref<const std::string&>() != launch_key_) return outcome;
    auto cmd_it = msg.find("cmd");
    if (cmd_it == msg.end() || !cmd_it->is_string()) return outcome;
    const std::string cmd = cmd_it->get<std::string>();

    // Only the top frame's document may speak for the window; a subframe never matches the app origin.
    std::string origin = msg.value("origin", std::string());
    if (!msg.value("top", false)) origin = "subframe:" + origin;

    if (!config_.permissions.allows(cmd, window_label, origin)) {
        outcome.kind = CallOutcome::Kind::Rejected;
        outcome.error = refusal_text(cmd);
        return outcome;
    }
    const json args = msg.contains("args") ? msg.at("args") : json::object();
    try {
        outcome.value = run(cmd, args, window_label);
        outcome.kind = CallOutcome::Kind::Resolved;
    } catch (const std::exception& e) {
        outcome.kind = CallOutcome::Kind::Rejected;
        outcome.error = e.what();
    }
    return outcome;
}

json Bridge::run(const std::string& cmd, const json& args, std::string_view window_label) {
    const std::size_t dot = cmd.find('.');
    const std::string group = cmd.substr(0, dot), op = cmd.substr(dot + 1);

    if (group == "window") {
        if (op == "set_fullscreen") return ops_.set_fullscreen(bool_arg(args, "on")), json(nullptr);
        if (op == "set_decorations") return ops_.set_decorations(bool_arg(args, "on")), json(nullptr);
        if (op == "start_dragging") return ops_.start_dragging(), json(nullptr);
        if (op == "toggle_maximize") return ops_.toggle_maximize(), json(nullptr);
        if (op.starts_with("is_")) {
            const WindowFlags f = ops_.flags();
            const std::pair<const char*, bool> table[] = {
                {"is_fullscreen", f.fullscreen},     {"is_decorated", f.decorated},
                {"is_maximized", f.maximized},       {"is_minimized", f.minimized},
                {"is_focused", f.focused},           {"is_visible", f.visible},
                {"is_enabled", f.enabled},           {"is_resizable", f.resizable},
                {"is_maximizable", f.maximizable},   {"is_minimizable", f.minimizable},
                {"is_closable", f.closable},         {"is_always_on_top", f.always_on_top}};
            for (const auto& [name, value] : table)
                if (op == name) return value;
        }
        if (op == "title") return ops_.title();
        if (op == "theme") return ops_.theme();
        if (op == "scale_factor") return ops_.scale_factor();
        if (op == "inner_position") return to_json(ops_.inner_position());
        if (op == "outer_position") return to_json(ops_.outer_position());
        if (op == "inner_size") return to_json(ops_.inner_size());
        if (op == "outer_size") return to_json(ops_.outer_size());
        if (op == "current_monitor") return to_json(ops_.current_monitor());
        if (op == "primary_monitor") return to_json(ops_.primary_monitor());
        if (op == "available_monitors") {
            json list = json::array();
            for (const Monitor& m : ops_.available_monitors()) list.push_back(to_json(m));
            return list;
        }
        if (op == "monitor_from_point") return to_json(ops_.monitor_from_point(number_arg(args, "x"), number_arg(args, "y")));
        if (op == "cursor_position") return to_json(ops_.cursor_position());
        if (op == "get_all_windows") return json::array({config_.main_window.label});
        if (op == "activity_name" || op == "scene_identifier") return nullptr;  // mobile platforms only
    } else if (group == "app") {
        if (op == "version") return config_.identity.version;
        if (op == "name") return config_.identity.product_name;
        if (op == "identifier") return config_.identity.identifier;
        if (op == "shell_version") return ops_.shell_version();
        if (op == "bundle_type") return "unpackaged";
        if (op == "supports_multiple_windows") return true;
        // The back button exists on mobile platforms only: nothing to listen to here.
        if (op == "register_listener" || op == "remove_listener") return nullptr;
    } else if (group == "event") {
        if (op == "listen") {
            string_arg(args, "event");
            return next_listener_id_++;
        }
        if (op == "unlisten") return nullptr;
        if (op == "emit") {
            ops_.emit_event(string_arg(args, "event"), args.value("payload", json(nullptr)));
            return nullptr;
        }
        if (op == "emit_to") {
            if (string_arg(args, "target") == window_label)
                ops_.emit_event(string_arg(args, "event"), args.value("payload", json(nullptr)));
            return nullptr;
        }
    } else if (group == "webview") {
        if (op == "get_all_webviews")
            return json::array({{{"label", config_.main_window.label}, {"windowLabel", config_.main_window.label}}});
        if (op == "webview_position") return to_json(Point{0, 0});  // it fills its window
        if (op == "webview_size") return to_json(ops_.inner_size());
        if (op == "internal_toggle_devtools") return nullptr;  // developer tools stay off
    } else if (group == "path") {
        if (op == "basename") return paths::basename(string_arg(args, "path"), args.value("ext", std::string()));
        if (op == "dirname") return paths::dirname(string_arg(args, "path"));
        if (op == "extname") return paths::extname(string_arg(args, "path"));
        if (op == "is_absolute") return paths::is_absolute(string_arg(args, "path"));
        if (op == "join") return paths::join(strings_arg(args, "paths"));
        if (op == "normalize") return paths::normalize(string_arg(args, "path"));
        if (op == "resolve") return paths::resolve(strings_arg(args, "paths"), current_dir());
        if (op == "resolve_directory") {
            const std::string name = string_arg(args, "directory");
            auto dir = ops_.well_known_directory(name);
            if (!dir) throw std::runtime_error("unknown directory: " + name);
            std::string path = *dir;
            if (args.contains("path") && args.at("path").is_string() && !args.at("path").get<std::string>().empty())
                path = paths::join({path, args.at("path").get<std::string>()});
            return path;
        }
    }
    // images, menus, tray and resources are permitted, but this host has none of them.
    throw std::runtime_error(cmd + " is not available in this host");
}

}  // namespace quillmor
