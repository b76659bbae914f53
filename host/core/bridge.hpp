#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "config.hpp"
#include "host_ops.hpp"

namespace quillmor {

struct CallOutcome {
    enum class Kind { Dropped, Resolved, Rejected };
    Kind kind = Kind::Dropped;
    nlohmann::json value;  // when resolved
    std::string error;     // when rejected

    // The reply as the bridge script reads it: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
    std::string reply_json() const;
};

// Checks and carries out the page's calls. A message is the JSON text the bridge's isolated
// script posts: {"key", "cmd", "args", "origin", "top"}. The origin and top-frame flag are
// attached by our own script in an isolated world, so the page cannot forge them.
class Bridge {
public:
    Bridge(const Config& config, std::string launch_key, HostOps& ops);

    CallOutcome handle(std::string_view message, std::string_view window_label);

    const std::string& launch_key() const { return launch_key_; }

private:
    nlohmann::json run(const std::string& cmd, const nlohmann::json& args, std::string_view window_label);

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
