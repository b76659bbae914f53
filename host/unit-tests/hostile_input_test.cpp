// What the page or the machine can throw at the host's core: oversized and deeply nested calls,
// bytes that are not UTF-8 in host strings, long download names, crash loops.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "bridge.hpp"
#include "bridge_operations.hpp"
#include "bridge_scripts.hpp"
#include "config.hpp"
#include "downloads.hpp"

using namespace quillmor;
using nlohmann::json;

namespace {

const std::string kKey = "HelloWorldHelloWorld";
const std::string kBadUtf8 = "/home/caf\xe9/\xff\xfe";  // Latin-1 and stray bytes, as old archives leave them

// A host whose every string is not UTF-8, as on a machine whose folders and monitors have such names.
class Latin1Host : public HostOps {
public:
    void set_fullscreen(bool) override {}
    void set_decorations(bool) override {}
    void start_dragging() override {}
    void toggle_maximize() override {}
    WindowFlags flags() override { return {}; }
    std::string title() override { return "QUILL\xc3"; }
    std::string theme() override { return "d\x80rk"; }
    double scale_factor() override { return 1; }
    Point inner_position() override { return {}; }
    Point outer_position() override { return {}; }
    Extent inner_size() override { return {}; }
    Extent outer_size() override { return {}; }
    std::optional<Monitor> current_monitor() override { return monitor(); }
    std::optional<Monitor> primary_monitor() override { return monitor(); }
    std::vector<Monitor> available_monitors() override { return {monitor()}; }
    std::optional<Monitor> monitor_from_point(double, double) override { return monitor(); }
    Point cursor_position() override { return {}; }
    // Keeps only the latest script, which the test reads and clears after each call.
    void emit_event(std::string_view, const json& payload) override { emitted = bridge_world_call("emit", {payload}); }
    std::string shell_version() override { return "\xff"; }
    std::optional<std::string> well_known_directory(std::string_view) override { return kBadUtf8; }

    // The name is split into two literals because 'c' is a hex digit: written together, the escape
    // would run on as \xe9c.
    static Monitor monitor() {
        return {
            "\xe9\xe9"
            "cran",
            {},
            {},
            {},
            {},
            1};
    }
    std::string emitted;
};

// nested(2) is "[[]]": valid JSON exactly depth levels deep.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

// Runs every operation in the table against every argument text, with a host whose strings are
// broken too. A call may succeed or be rejected, but it must settle with a reply that parses. A
// new operation joins the test by being in bridge_operations().
TEST(HostileCalls, EveryOperationSettlesWithTextWhateverTheArgumentsAndHostStrings) {
    PageStore store;
    Config config = build_config(store);
    Latin1Host host;
    Bridge bridge(config, kKey, host);
    const std::string argument_texts[] = {
        "",  // missing
        "{}", "null", "[]", "42",
        "\"text\"",                                                                                    // wrong shapes
        R"({"on":"yes","x":"1","y":null,"path":7,"paths":"a","directory":[],"event":{},"target":1})",  // wrong types
        R"({"on":true,"x":1,"y":2,"path":"/a","paths":["a"],"directory":"home","event":"e","target":"main","extra":[1,2,3]})",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text over two lines
        "{\"path\":\"\xff\xfe\",\"paths\":[\"\xc3\"],\"event\":\"\xe9\",\"target\":\"main\",\"payload\":\"\xff\","
        "\"directory\":\"home\"}",
        "{\"payload\":" + nested(kMaxCallArgumentDepth + 1) + "}",  // too deep (and too large: below)
        "{\"on\":tru",                                              // cut off
    };
    for (const Operation& op : bridge_operations()) {
        for (const std::string& args : argument_texts) {
            SCOPED_TRACE(std::string(op.name) + " " + args.substr(0, 60));
            // The arguments travel as a string inside the message, so text that is cut off or
            // malformed still leaves the outer message valid.
            json msg = {{"key", kKey}, {"cmd", op.name}, {"args", args}, {"origin", "quillmor://app"}, {"top", true}};
            // With the default handler, dump() throws on the row that holds stray bytes. Replacing
            // them lets that row reach the bridge, as valid UTF-8 with U+FFFD in their place.
            CallOutcome out = bridge.handle(msg.dump(-1, ' ', false, json::error_handler_t::replace), "main");
            // Key and origin are right in every message, so silence would be a wrong answer here;
            // the rest of the pass needs a reply to parse.
            ASSERT_NE(out.kind, CallOutcome::Kind::Dropped);
            const json reply = json::parse(out.reply_json());  // valid UTF-8 JSON, whatever went in
            if (out.kind == CallOutcome::Kind::Rejected) {
                // A rejection without text would leave the page nothing to show or log.
                EXPECT_FALSE(reply.at("error").get<std::string>().empty());
            }
            if (!host.emitted.empty()) {
                // The emitted script has the form name(argument); so the JSON starts after the
                // first parenthesis and stops two characters before the end. This works because
                // emit is called with a single argument; several would be separated by commas and
                // would not parse as one value.
                const std::size_t open = host.emitted.find('(') + 1;
                EXPECT_NO_THROW(json::parse(host.emitted.substr(open, host.emitted.size() - open - 2)));
                // Without this, an operation that emits nothing would be checked against the
                // script of an earlier one.
                host.emitted.clear();
            }
        }
    }
}

TEST(HostileCalls, LimitsAreNamedInTheRejection) {
    // The depth limit counts the outer object: an object around 63 arrays is 64 levels and passes,
    // around 64 arrays it is 65 and fails. The blank text one byte over the limit is not valid
    // JSON either, so its expected message shows that size is checked before parsing. In the row
    // with brackets in a string, the escaped quote must not end the string for the depth count.
    struct Case {
        std::string args;
        // Null marks arguments that must be accepted.
        const char* error;
    } cases[] = {
        {nested(60000), "call arguments nested deeper than 64 levels"},
        {"{\"a\":" + nested(64) + "}", "call arguments nested deeper than 64 levels"},
        {std::string(kMaxCallArgumentBytes + 1, ' '), "call arguments larger than 1048576 bytes"},
        {"{\"a\":", "call arguments are not valid JSON"},
        {R"({"s":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\" ]]"})",
         nullptr},  // brackets in a string
        {"{\"a\":" + nested(63) + "}", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.substr(0, 40));
        if (c.error) {
            // The message is compared as well as the type, which EXPECT_THROW cannot do. The JSON
            // library's own parse_error is not a std::runtime_error, so it must be translated
            // before it gets here.
            try {
                parse_call_arguments(c.args);
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        } else {
            EXPECT_NO_THROW(parse_call_arguments(c.args));
        }
    }
}

TEST(HostileCalls, RepliesReplaceBytesThatAreNotUtf8) {
    PageStore store;
    Config config = build_config(store);
    Latin1Host host;
    Bridge bridge(config, kKey, host);
    json msg = {{"key", kKey},
                {"cmd", "path.resolve_directory"},
                {"args", R"({"directory":"home"})"},
                {"origin", "quillmor://app"},
                {"top", true}};
    const json reply = json::parse(bridge.handle(msg.dump(), "main").reply_json());
    // Each of the three stray bytes becomes its own U+FFFD, written EF BF BD, while the ASCII
    // around them is unchanged.
    EXPECT_EQ(reply.at("value"), "/home/caf\xef\xbf\xbd/\xef\xbf\xbd\xef\xbf\xbd");
    // The leading test of window.__quillmorHost makes the script do nothing where that object is
    // not defined.
    EXPECT_EQ(bridge_world_call("drop", {1, json::array({"\xff"})}),
              "window.__quillmorHost && window.__quillmorHost.drop(1, [\"\xef\xbf\xbd\"]);");
}

TEST(HostileCalls, FramesOfOtherOriginsWithoutTheKeyAreRefusedNotDropped) {
    PageStore store;
    Config config = build_config(store);
    Latin1Host host;
    Bridge bridge(config, kKey, host);
    auto handle = [&](const json& msg) { return bridge.handle(msg.dump(), "main"); };
    // No key is sent in either call. This one, from a foreign origin and not the top frame, still
    // gets an answer naming the command, while the one from the app's own origin gets none.
    const CallOutcome other = handle({{"cmd", "app.name"}, {"origin", "https://example.com"}, {"top", false}});
    EXPECT_EQ(other.kind, CallOutcome::Kind::Rejected);
    EXPECT_EQ(other.error, "Command app.name not allowed by ACL");
    // From the app origin a call without the key is as good as one with a wrong key.
    EXPECT_EQ(handle({{"cmd", "app.name"}, {"origin", "quillmor://app"}, {"top", true}}).kind,
              CallOutcome::Kind::Dropped);
}

// The path is cut to its last segment, the copy number goes before the extension, and only the
// stem is shortened. With ".gif" 251 bytes remain for the stem; " (12).gif" takes nine, leaving
// 246. Names that come out empty or as ".." become "download".
TEST(DownloadNames, LastSegmentShortenedTo255BytesKeepingTheExtension) {
    const std::string long_stem(300, 'a');
    // At two bytes a letter, the 251 bytes left beside ".png" would split the last é, so the stem
    // stops at 250.
    const std::string accents = [] {
        std::string s;
        for (int i = 0; i < 150; ++i) s += "\xc3\xa9";  // é, two bytes each
        return s;
    }();
    struct Case {
        std::string suggested;
        int copy;
        std::string expected;
    } cases[] = {
        {"red3o_640x480_36f.gif", 0, "red3o_640x480_36f.gif"},
        {"saved.txt", 2, "saved (2).txt"},
        {"../../etc/passwd", 0, "passwd"},
        {"dir/", 0, "dir"},
        {"..", 0, "download"},
        {"", 0, "download"},
        {long_stem + ".gif", 0, std::string(251, 'a') + ".gif"},
        {long_stem + ".gif", 12, std::string(246, 'a') + " (12).gif"},
        {accents + ".png", 0, accents.substr(0, 250) + ".png"},  // 125 whole é, not half of one
        {long_stem, 0, std::string(255, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested.substr(0, 40));
        const std::string name = download_file_name(c.suggested, c.copy);
        EXPECT_EQ(name, c.expected);
        // size() counts bytes, not letters, and the limit is in bytes.
        EXPECT_LE(name.size(), kMaxFileNameBytes);
    }
}

// The time is passed in, so a minute goes by without sleeping.
TEST(ReloadLimit, ThreeAMinuteThenNoneUntilTheMinuteHasPassed) {
    using namespace std::chrono_literals;
    ReloadLimit limit;
    const auto t0 = ReloadLimit::Clock::time_point{} + 1h;
    EXPECT_TRUE(limit.allow(t0));
    EXPECT_TRUE(limit.allow(t0 + 1s));
    EXPECT_TRUE(limit.allow(t0 + 2s));
    // Refused calls use up no place. If those at 3 s and 59 s counted, the one at 60 s would find
    // the window still full.
    EXPECT_FALSE(limit.allow(t0 + 3s));
    EXPECT_FALSE(limit.allow(t0 + 59s));
    EXPECT_TRUE(limit.allow(t0 + 60s));  // the first has left the window
    // The calls at 1 s, 2 s and 60 s now fill the window.
    EXPECT_FALSE(limit.allow(t0 + 60500ms));
}
