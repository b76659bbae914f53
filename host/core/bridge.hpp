#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "config.hpp"
#include "host_ops.hpp"

namespace quillmor {

// The implicit moves reach nlohmann::json's noexcept move constructor, whose body
// bugprone-exception-escape reads as throwing (it flags any struct holding a json).
struct CallOutcome {  // NOLINT(bugprone-exception-escape)
    enum class Kind { Dropped, Resolved, Rejected };
    Kind kind = Kind::Dropped;
    nlohmann::json value;  // when resolved
    std::string error;     // when rejected

    // The reply as the bridge script reads it: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
    std::string reply_json() const;
};

// Limits on a call's arguments; a call past them rejects with a text that names the limit.
inline constexpr std::size_t kMaxCallArgumentBytes = 1u << 20;
inline constexpr std::size_t kMaxCallArgumentDepth = 64;

// The arguments of a call from their JSON text ("" is no arguments). Throws std::runtime_error
// past the limits above or on text that is not JSON.
nlohmann::json parse_call_arguments(std::string_view text);

// JSON text that never throws: bytes that are not UTF-8 become U+FFFD.
std::string to_json_text(const nlohmann::json& value);

// Checks and carries out the page's calls. A message is the JSON text the bridge's isolated
// script posts: {"key", "cmd", "args", "origin", "top"}, where "args" is the call's arguments as
// JSON text, parsed only once the call is known to be ours and permitted. The origin and top-frame flag are
// attached by our own script in an isolated world, so the page cannot forge them.
class Bridge {
public:
    Bridge(const Config& config, std::string launch_key, HostOps& ops);

    CallOutcome handle(std::string_view message, std::string_view window_label);

    const std::string& launch_key() const { return launch_key_; }

private:
    const Config& config_;
    std::string launch_key_;
    HostOps& ops_;
    long next_listener_id_ = 1;
};

// POSIX path helpers of the bridge's path group.
namespace paths {
std::string normalize(std::string_view path);
std::string basename(std::string_view path, std::string_view ext = {});
std::string dirname(std::string_view path);
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);
std::string join(const std::vector<std::string>& parts);
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
}  // namespace paths

}  // namespace quillmor
