/*
 * Tests the bridge from raw message to outcome, along with the permission table and the path
 * helpers. A fixture joins a real Bridge and a built configuration to a recording host, so a test
 * can check both the answer and what reached the window. Calls end in one of three ways: resolved,
 * rejected with a text, or dropped without an answer. googletest builds a new fixture for each
 * test, so the recorded calls start empty.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "acl.hpp"
#include "bridge.hpp"
#include "test_store.hpp"

using namespace quillmor;
using nlohmann::json;

namespace {

// Both the bridge and the call helper use this key, so calls carry the right one unless a test
// passes another.
const std::string kKey = "HelloWorldHelloWorld";

// Stands in for the GTK window: records what the bridge asked of it.
class RecordingHost : public HostOps {
public:
    // Holds actions and emitted events in arrival order. Queries add nothing, so an empty list
    // means that the window was not acted on.
    std::vector<std::string> calls;

    void set_fullscreen(bool on) override { calls.push_back(std::string("fullscreen:") + (on ? "on" : "off")); }
    void set_decorations(bool on) override { calls.push_back(std::string("decorations:") + (on ? "on" : "off")); }
    void start_dragging() override { calls.push_back("drag"); }
    void toggle_maximize() override { calls.push_back("maximize"); }
    // Fullscreen is not among the flags set here, and the test of the host's values expects
    // window.is_fullscreen to answer false.
    WindowFlags flags() override {
        WindowFlags f;
        f.visible = f.enabled = f.resizable = f.maximizable = f.minimizable = f.closable = f.focused = true;
        return f;
    }
    std::string title() override { return "QUILLMOR"; }
    std::string theme() override { return "dark"; }
    double scale_factor() override { return 1.5; }
    Point inner_position() override { return {10, 20}; }
    Point outer_position() override { return {10, 20}; }
    Extent inner_size() override { return {2400, 1350}; }
    Extent outer_size() override { return {2400, 1350}; }
    std::optional<Monitor> current_monitor() override { return monitor(); }
    std::optional<Monitor> primary_monitor() override { return monitor(); }
    std::vector<Monitor> available_monitors() override { return {monitor()}; }
    // Points right of x = 5000 lie on no monitor, which lets a test see the empty result: x = 9000
    // is answered with null.
    std::optional<Monitor> monitor_from_point(double x, double) override {
        if (x > 5000) return std::nullopt;
        return monitor();
    }
    Point cursor_position() override { return {1, 2}; }
    // Records name and payload in one string, for example emit:ping:{"n":1}.
    void emit_event(std::string_view name, const json& payload) override {
        calls.push_back("emit:" + std::string(name) + ":" + payload.dump());
    }
    std::string shell_version() override { return "2.50"; }
    // Knows a single directory, so any other name takes the bridge's unknown directory path.
    std::optional<std::string> well_known_directory(std::string_view name) override {
        if (name == "download") return "/home/u/Downloads";
        return std::nullopt;
    }

    // The work area is 2100 high and the monitor 2160, so a test reading the work area notices if
    // the full size is returned instead.
    static Monitor monitor() { return {"M1", {0, 0}, {3840, 2160}, {0, 0}, {3840, 2100}, 1.5}; }
};

class BridgeTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared below, not in the order of this list.
    // `bridge_` must stay last, because it is given `config_` and `host_`.
    BridgeTest() : config_(build_config(store_)), bridge_(config_, kKey, host_) {}

    // Sends one call as the bridge world would. The defaults describe a permitted caller: right
    // key, app origin, top document and the main window. A refusal test changes only what it is
    // about.
    CallOutcome call(const std::string& cmd, const json& args = json::object(), std::string origin = "quillmor://app",
                     bool top = true, std::string key = kKey, const std::string& label = "main") {
        // The arguments travel as JSON text inside the JSON message, so they are dumped here and
        // the whole message is dumped again.
        json msg = {{"key", key}, {"cmd", cmd}, {"args", args.dump()}, {"origin", origin}, {"top", top}};
        return bridge_.handle(msg.dump(), label);
    }

    PageStore store_;
    Config config_;
    RecordingHost host_;
    Bridge bridge_;
};

TEST(PermissionTable, HoldsExactlyTheGroupsOperationsForMainAndTheAppOrigin) {
    PageStore store;
    Config config = build_config(store);
    const auto& entries = config.permissions.entries();
    // The group counts below add up to this: 31 + 8 + 4 + 4 + 8 + 5 + 22 + 12 + 1 = 95. A new
    // operation has to change both numbers.
    ASSERT_EQ(entries.size(), 95u);
    std::map<std::string, int> per_group;
    std::set<std::string> names;
    for (const Permission& p : entries) {
        EXPECT_EQ(p.window_pattern, "main");
        EXPECT_EQ(p.origin, "quillmor://app");
        // The group is the text before the first dot, so window.set_fullscreen counts under
        // window.
        per_group[p.operation.substr(0, p.operation.find('.'))]++;
        names.insert(p.operation);
    }
    // A set drops repeats, so 95 names from 95 entries means that no operation is listed twice.
    EXPECT_EQ(names.size(), 95u);
    const std::map<std::string, int> expected = {{"window", 31}, {"app", 8},   {"event", 4},
                                                 {"webview", 4}, {"path", 8},  {"image", 5},
                                                 {"menu", 22},   {"tray", 12}, {"resources", 1}};
    EXPECT_EQ(per_group, expected);
    for (const char* op : {"window.set_fullscreen", "window.set_decorations", "window.start_dragging"})
        EXPECT_TRUE(names.count(op)) << op;
    // The refusal test uses log.log as its example of an operation outside the table.
    EXPECT_FALSE(names.count("log.log"));
}

TEST_F(BridgeTest, EveryPermittedOperationIsAnswered) {
    // Arguments for the operations that need them; every operation must settle, never be dropped.
    const std::map<std::string, json> args = {
        {"window.set_fullscreen", {{"on", true}}},
        {"window.set_decorations", {{"on", false}}},
        {"window.monitor_from_point", {{"x", 5}, {"y", 5}}},
        {"event.listen", {{"event", "x"}}},
        {"event.emit", {{"event", "x"}}},
        {"event.emit_to", {{"target", "main"}, {"event", "x"}}},
        {"path.basename", {{"path", "/a/b.txt"}}},
        {"path.dirname", {{"path", "/a/b.txt"}}},
        {"path.extname", {{"path", "/a/b.txt"}}},
        {"path.is_absolute", {{"path", "/a"}}},
        {"path.join", {{"paths", {"a", "b"}}}},
        {"path.normalize", {{"path", "a/../b"}}},
        {"path.resolve", {{"paths", {"/x", "y"}}}},
        {"path.resolve_directory", {{"directory", "download"}}},
    };
    for (std::string_view op : permitted_operations()) {
        const std::string name(op);
        SCOPED_TRACE(name);
        // An operation missing from the map is called with an empty object, so a new one that
        // needs arguments must be added there or it will be rejected.
        auto it = args.find(name);
        CallOutcome out = call(name, it == args.end() ? json::object() : it->second);
        ASSERT_NE(out.kind, CallOutcome::Kind::Dropped);
        // These four groups are permitted but not implemented by the host. They must pass the
        // permission check and then fail with their own text, not with the ACL refusal.
        const bool unavailable = name.starts_with("image.") || name.starts_with("menu.") || name.starts_with("tray.") ||
                                 name.starts_with("resources.");
        if (unavailable) {
            EXPECT_EQ(out.kind, CallOutcome::Kind::Rejected);
            EXPECT_EQ(out.error, name + " is not available in this host");
        } else {
            EXPECT_EQ(out.kind, CallOutcome::Kind::Resolved) << out.error;
        }
    }
}

// The recorded list is compared as a whole, so a lost, repeated or reordered call fails the test.
TEST_F(BridgeTest, WindowOperationsReachTheWindowInArrivalOrder) {
    call("window.set_fullscreen", {{"on", true}});
    call("window.set_decorations", {{"on", false}});
    call("window.start_dragging");
    call("window.toggle_maximize");
    call("window.set_fullscreen", {{"on", false}});
    EXPECT_EQ(host_.calls,
              (std::vector<std::string>{"fullscreen:on", "decorations:off", "drag", "maximize", "fullscreen:off"}));
}

TEST_F(BridgeTest, AnswersCarryTheHostsValues) {
    EXPECT_EQ(call("app.version").value, "0.1.0");
    EXPECT_EQ(call("app.name").value, "QUILLMOR");
    EXPECT_EQ(call("app.identifier").value, "com.duziruredazader.quillmor");
    EXPECT_EQ(call("window.get_all_windows").value, json::array({"main"}));
    EXPECT_EQ(call("window.is_fullscreen").value, false);
    EXPECT_EQ(call("window.inner_size").value, json({{"width", 2400}, {"height", 1350}}));
    EXPECT_EQ(call("window.monitor_from_point", {{"x", 9000}, {"y", 0}}).value, nullptr);
    EXPECT_EQ(call("window.current_monitor").value["workArea"]["size"]["height"], 2100);
    // The extra path is appended to the directory and normalised: a/./b becomes a/b.
    EXPECT_EQ(call("path.resolve_directory", {{"directory", "download"}, {"path", "a/./b"}}).value,
              "/home/u/Downloads/a/b");
    EXPECT_EQ(call("event.emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}).kind, CallOutcome::Kind::Resolved);
    // The calls before this one were queries and recorded nothing, so this event is the only
    // entry; the size check below relies on that.
    EXPECT_EQ(host_.calls.back(), R"(emit:ping:{"n":1})");
    call("event.emit_to", {{"target", "other"}, {"event", "ping"}});
    EXPECT_EQ(host_.calls.size(), 1u);  // another target: nothing reaches this window
    const CallOutcome reply = call("app.name");
    EXPECT_EQ(json::parse(reply.reply_json()), json({{"ok", true}, {"value", "QUILLMOR"}}));
}

// The first two rows name operations that are not permitted. The others keep a permitted operation
// and change one thing about the caller: window, origin or frame.
TEST_F(BridgeTest, RefusedCallsRejectWithTheExactTextAndDoNothing) {
    struct Case {
        const char* why;
        std::string cmd, origin, label;
        bool top;
    } cases[] = {
        {"not in the table", "log.log", "quillmor://app", "main", true},
        {"unknown operation", "window.close", "quillmor://app", "main", true},
        {"another window", "window.set_fullscreen", "quillmor://app", "other", true},
        {"another origin", "window.set_fullscreen", "https://example.com", "main", true},
        {"subframe of the app", "window.set_fullscreen", "quillmor://app", "main", false},
        {"opaque origin", "window.set_fullscreen", "null", "main", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The arguments are valid for set_fullscreen, so a call wrongly let through would show up
        // in the host's list.
        CallOutcome out = call(c.cmd, {{"on", true}}, c.origin, c.top, kKey, c.label);
        EXPECT_EQ(out.kind, CallOutcome::Kind::Rejected);
        // The text is the same for every reason, so the caller learns which command was refused
        // but not why.
        EXPECT_EQ(out.error, "Command " + c.cmd + " not allowed by ACL");
        EXPECT_EQ(json::parse(out.reply_json()), json({{"ok", false}, {"error", out.error}}));
    }
    EXPECT_TRUE(host_.calls.empty());
}

// A dropped call gets no answer at all, unlike a refused one. The first key has the right length
// and differs from kKey only in the case of its last letter.
TEST_F(BridgeTest, WrongKeyOrMalformedCallIsDroppedUnanswered) {
    EXPECT_EQ(call("window.set_fullscreen", {{"on", true}}, "quillmor://app", true, "HelloWorldHelloWorlD").kind,
              CallOutcome::Kind::Dropped);
    // log.log would be rejected if the key were right. That it is dropped shows that the key is
    // checked before the permission.
    EXPECT_EQ(call("log.log", {}, "quillmor://app", true, "").kind, CallOutcome::Kind::Dropped);
    // In order: no text, invalid JSON, an array instead of an object, a missing key, a key that is
    // not a string, and the right key without a command.
    for (const char* raw : {"", "not json", "[]", R"({"cmd":"app.name"})", R"({"key":5,"cmd":"app.name"})",
                            R"({"key":"HelloWorldHelloWorld"})"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(bridge_.handle(raw, "main").kind, CallOutcome::Kind::Dropped);
    }
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(BridgeTest, BadArgumentsRejectWithoutActing) {
    // A string is not converted to a boolean, and the error names the argument at fault.
    EXPECT_EQ(call("window.set_fullscreen", {{"on", "yes"}}).error, "argument on must be a boolean");
    EXPECT_EQ(call("window.set_decorations").error, "missing argument: on");
    // One element of the wrong type makes the whole array invalid, even though the first is a
    // string.
    EXPECT_EQ(call("path.join", {{"paths", {"a", 3}}}).error, "argument paths must be an array of strings");
    EXPECT_EQ(call("path.resolve_directory", {{"directory", "nowhere"}}).error, "unknown directory: nowhere");
    EXPECT_TRUE(host_.calls.empty());
}

TEST(Paths, PosixRules) {
    // Step by step this goes to /a/b, /a and /, and the last .. stays at the root because nothing
    // lies above it.
    EXPECT_EQ(paths::normalize("/a/./b/../../.."), "/");
    // A relative path keeps its leading .. as there is nothing to remove. The double slash
    // collapses and the trailing slash stays.
    EXPECT_EQ(paths::normalize("../a//b/"), "../a/b/");
    EXPECT_EQ(paths::normalize(""), ".");
    EXPECT_EQ(paths::basename("/a/b.tar.gz", ".gz"), "b.tar");
    EXPECT_EQ(paths::basename("/a/b/"), "b");
    EXPECT_EQ(paths::dirname("/a"), "/");
    EXPECT_EQ(paths::dirname("a"), ".");
    // A leading dot marks a hidden file, not an extension. In the next case only the part after
    // the last dot counts, without the dot itself.
    EXPECT_EQ(paths::extname("/x/.bashrc"), "");
    EXPECT_EQ(paths::extname("/x/a.b.png"), "png");
    // The empty part is skipped, and ../b then cancels a, which leaves b/c.
    EXPECT_EQ(paths::join({"a", "", "../b", "c"}), "b/c");
    // An absolute part discards everything before it, here both x and the working directory; y/..
    // then cancels itself out.
    EXPECT_EQ(paths::resolve({"x", "/abs", "y/.."}, "/cwd"), "/abs");
    EXPECT_EQ(paths::resolve({"x"}, "/cwd"), "/cwd/x");
}

}  // namespace
