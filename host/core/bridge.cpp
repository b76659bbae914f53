/*
 * Turns a message posted by the page into a CallOutcome. Bridge::handle checks the message's
 * shape, key, origin and permission in that order, and only then parses the arguments and runs the
 * handler found by name; an exception from those last steps becomes a rejection. The path helpers
 * work purely on text: they do not look at the file system, so symbolic links and missing files
 * make no difference to them.
 */
#include "bridge.hpp"

#include <algorithm>
#include <stdexcept>

#include "acl.hpp"
#include "bridge_operations.hpp"

namespace quillmor {

using nlohmann::json;

// A Dropped outcome has no form of its own here and would read as an error with empty text, so
// kind has to be looked at first.
std::string CallOutcome::reply_json() const {
    // Host strings (folders, monitor names) need not be UTF-8: bad bytes become U+FFFD.
    if (kind == Kind::Resolved) return to_json_text(json{{"ok", true}, {"value", value}});
    return to_json_text(json{{"ok", false}, {"error", error}});
}

namespace {

// Nesting depth of JSON text, counted without parsing it (so without recursion).
std::size_t nesting_depth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    // Brackets inside strings must not count, and an escaped quote must not end a string. For
    // {"a":["[["]} the result is 2: the object and the array, not the two brackets in the text.
    bool in_string = false, escaped = false;
    for (char ch : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                in_string = false;
        } else if (ch == '"') {
            in_string = true;
        } else if (ch == '[' || ch == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            // A closing bracket without an opening one is ignored, which keeps the unsigned depth
            // from wrapping below zero. Whether the brackets match is left to the parser.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

json parse_call_arguments(std::string_view text) {
    // Both limits are applied to the raw text, before a json tree is built from it. The size goes
    // first because it also bounds the work of the depth scan.
    if (text.size() > kMaxCallArgumentBytes)
        throw std::runtime_error("call arguments larger than " + std::to_string(kMaxCallArgumentBytes) + " bytes");
    if (nesting_depth(text) > kMaxCallArgumentDepth)
        throw std::runtime_error("call arguments nested deeper than " + std::to_string(kMaxCallArgumentDepth) +
                                 " levels");
    // An empty object lets handlers look up arguments in the usual way and report the missing one
    // by name. Other valid JSON, such as an array, passes here and fails when a handler asks for a
    // named argument.
    if (text.empty()) return json::object();
    json args = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) throw std::runtime_error("call arguments are not valid JSON");
    return args;
}

std::string to_json_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

namespace paths {

// Collapses repeated slashes, "." and ".." but keeps a trailing slash. "/a/./b/../../../c/" gives
// "/c/": b and a are popped and the third ".." is dropped at the root. The relative "../a/../../b"
// gives "../../b", since leading ".." segments have nothing to cancel.
std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The bound is inclusive because the segment after a final slash starts at size(). It is empty
    // and skipped, and start then moves past the end, which stops the loop.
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
    // A relative path that cancels out, such as "a/..", becomes the current directory; "a/../"
    // also returns here, so it gives "." without a slash.
    if (out.empty()) return absolute ? "/" : ".";
    if (trailing && out != "/") out += '/';
    return out;
}

std::string basename(std::string_view path, std::string_view ext) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The extension is cut only when something is left over: "notes.txt" with ".txt" gives
    // "notes", while a file named just ".txt" keeps its name.
    if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.remove_suffix(ext.size());
    return std::string(base);
}

// Trailing slashes are ignored, so "/a/b/" gives "/a". A direct child of the root gives "/", and a
// bare name gives ".".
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
    // A leading dot marks a hidden file, not an extension: ".profile" gives "", and "a.tar.gz"
    // gives "gz" without the dot.
    if (dot == std::string::npos || dot == 0) return "";
    return base.substr(dot + 1);
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// An absolute part does not restart the path as it does in resolve: "a" and "/b" give "a/b". With
// no non-empty parts the result is ".".
std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += p;
    }
    return normalize(joined);
}

// Reads from the right and stops at the first absolute part, so "/a", "b", "/c", "d" gives "/c/d".
// The working directory is put in front only if no absolute part was found, and it should itself
// be absolute. Unlike normalize, the result loses its trailing slash.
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

// The configuration and the host operations are held by reference and must outlive the bridge; the
// key is the bridge's own copy.
Bridge::Bridge(const Config& config, std::string launch_key, HostOps& ops)
    : config_(config), launch_key_(std::move(launch_key)), ops_(ops) {}

CallOutcome Bridge::handle(std::string_view message, std::string_view window_label) {
    // Starts out as Dropped, so each early return before the permission check leaves the call
    // unanswered.
    CallOutcome outcome;
    json msg = json::parse(message, nullptr, /*allow_exceptions=*/false);
    // Anything that is not a well-formed call carrying our key is dropped unanswered, like a wrong key.
    if (!msg.is_object()) return outcome;
    auto cmd_it = msg.find("cmd");
    if (cmd_it == msg.end() || !cmd_it->is_string()) return outcome;
    const std::string cmd = cmd_it->get<std::string>();
    auto origin_it = msg.find("origin");
    const bool has_origin = origin_it != msg.end() && origin_it->is_string();
    std::string origin = has_origin ? origin_it->get<std::string>() : "";

    auto key = msg.find("key");
    if (key == msg.end()) {
        // Frames of other origins are not given the key; what they ask is refused, not dropped.
        if (!has_origin || origin == config_.web_view.origin) return outcome;
    } else if (!key->is_string() || key->get_ref<const std::string&>() != launch_key_) {
        return outcome;
    }

    // Only the top frame's document may speak for the window; a subframe never matches the app origin.
    auto top_it = msg.find("top");
    // Done after the key check, which needs the origin as it was sent. A missing flag counts the
    // same as false.
    if (top_it == msg.end() || *top_it != true) origin = "subframe:" + origin;

    if (!config_.permissions.allows(cmd, window_label, origin)) {
        outcome.kind = CallOutcome::Kind::Rejected;
        outcome.error = refusal_text(cmd);
        return outcome;
    }
    try {
        auto args_it = msg.find("args");
        if (args_it != msg.end() && !args_it->is_string()) throw std::runtime_error("call arguments must be JSON text");
        const json args = parse_call_arguments(args_it == msg.end() ? "" : args_it->get_ref<const std::string&>());
        const Operation* operation = find_operation(cmd);
        // The default table takes its names from the same list as the handlers, so this is reached
        // only with a table that grants some other name.
        if (!operation) throw std::runtime_error(cmd + " has no handler");
        CallContext call{cmd, ops_, config_, window_label, next_listener_id_};
        outcome.value = operation->handler(call, args);
        outcome.kind = CallOutcome::Kind::Resolved;
    } catch (const std::exception& e) {
        // Clears any value and passes the exception's text to the page as the reason, so handlers
        // can report failure simply by throwing.
        outcome.kind = CallOutcome::Kind::Rejected;
        outcome.value = nullptr;
        outcome.error = e.what();
    }
    return outcome;
}

}  // namespace quillmor
