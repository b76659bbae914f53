// libFuzzer target: whatever the page posts, the bridge answers only calls that carry our key,
// settles every call it takes with a well-formed reply, and never crashes or throws.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge.hpp"
#include "bridge_operations.hpp"
#include "config.hpp"
#include "page_store.hpp"

namespace {

using nlohmann::json;
using quillmor::CallOutcome;

const std::string kKey = "HelloWorldHelloWorld";

// A window that does nothing; the handlers still turn what it returns into replies.
class QuietHost : public quillmor::HostOps {
public:
    void set_fullscreen(bool) override {}
    void set_decorations(bool) override {}
    void start_dragging() override {}
    void toggle_maximize() override {}
    quillmor::WindowFlags flags() override { return {}; }
    std::string title() override { return "QUILLMOR"; }
    std::string theme() override { return "dark"; }
    double scale_factor() override { return 1; }
    quillmor::Point inner_position() override { return {}; }
    quillmor::Point outer_position() override { return {}; }
    quillmor::Extent inner_size() override { return {1600, 900}; }
    quillmor::Extent outer_size() override { return {1600, 900}; }
    std::optional<quillmor::Monitor> current_monitor() override { return monitor(); }
    std::optional<quillmor::Monitor> primary_monitor() override { return monitor(); }
    std::vector<quillmor::Monitor> available_monitors() override { return {monitor()}; }
    std::optional<quillmor::Monitor> monitor_from_point(double x, double) override {
        if (x < 0) return std::nullopt;
        return monitor();
    }
    quillmor::Point cursor_position() override { return {}; }
    // What an event carries goes out to the page as JSON text, so it must turn into text too.
    void emit_event(std::string_view, const json& payload) override { (void)quillmor::to_json_text(payload); }
    std::string shell_version() override { return "2.50"; }
    std::optional<std::string> well_known_directory(std::string_view name) override {
        if (name == "home") return "/home/u";
        return std::nullopt;
    }

private:
    static quillmor::Monitor monitor() { return {"M1", {0, 0}, {1600, 900}, {0, 0}, {1600, 860}, 1}; }
};

void check(bool ok) {
    if (!ok) std::abort();
}

// The reply the bridge script reads back must be JSON whose "ok" says how the call settled.
void check_settled(const CallOutcome& outcome) {
    const json reply = json::parse(outcome.reply_json(), nullptr, /*allow_exceptions=*/false);
    check(reply.is_object() && reply.contains("ok"));
    if (outcome.kind == CallOutcome::Kind::Resolved) {
        check(reply["ok"] == true && reply.contains("value"));
    } else {
        check(outcome.kind == CallOutcome::Kind::Rejected && !outcome.error.empty());
        check(reply["ok"] == false && reply["error"].is_string());
    }
}

bool carries_our_key(std::string_view message) {
    const json msg = json::parse(message, nullptr, /*allow_exceptions=*/false);
    if (!msg.is_object()) return false;
    const auto key = msg.find("key");
    return key != msg.end() && key->is_string() && key->get_ref<const std::string&>() == kKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quillmor::PageStore store;
    static const quillmor::Config config = quillmor::build_config(store);
    static QuietHost host;
    static quillmor::Bridge bridge(config, kKey, host);
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The input as the message itself: the envelope, the key check and the permission check.
    const CallOutcome raw = bridge.handle(input, "main");
    if (raw.kind == CallOutcome::Kind::Resolved) check(carries_our_key(input));
    if (raw.kind != CallOutcome::Kind::Dropped) check_settled(raw);

    // The input as the arguments of a permitted call, picked by its first byte: every handler's
    // reading of what the page passes.
    if (size == 0) return 0;
    const auto operations = quillmor::bridge_operations();
    const std::string_view cmd = operations[data[0] % operations.size()].name;
    const json msg = {{"key", kKey},
                      {"cmd", cmd},
                      {"args", std::string(input.substr(1))},
                      {"origin", config.web_view.origin},
                      {"top", true}};
    const CallOutcome call = bridge.handle(quillmor::to_json_text(msg), "main");
    check(call.kind != CallOutcome::Kind::Dropped);
    check_settled(call);
    return 0;
}
