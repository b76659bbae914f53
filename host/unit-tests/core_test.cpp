/*
 * Covers small parts of the host core that a launch depends on: the Z85 encoder, the per-run key,
 * the configuration and the two scripts injected into the page. They meet in the scripts, where a
 * key like the drawn one is written into JavaScript text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "bridge_scripts.hpp"
#include "config.hpp"
#include "launch_key.hpp"
#include "z85.hpp"

using namespace quillmor;

TEST(Z85, PublishedVector) {
    // Each four bytes, read as one big-endian number, become five base-85 digits: 0x864FD26F is
    // 2253378159, which gives 43, 14, 21, 21, 24, or "Hello". Three bytes fill no group, so they
    // are refused rather than padded.
    const std::vector<std::uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(bytes), "HelloWorld");
    EXPECT_THROW(z85_encode(std::vector<std::uint8_t>{1, 2, 3}), std::invalid_argument);
}

TEST(LaunchKey, TwentyZ85CharactersAndFreshEachRun) {
    // The alphabet has no quote and no backslash, so a key can stand inside a quoted JavaScript
    // string unescaped.
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    // A repeated key would collapse in the set and leave fewer than eight entries.
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const std::string key = draw_launch_key();
        EXPECT_EQ(key.size(), 20u);
        EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos);
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(Config, BuiltOnItsOwnThreadWithTheWindowAndIdentityTables) {
    PageStore store;
    Config c = build_config_on_own_thread(store);
    EXPECT_EQ(c.identity.product_name, "QUILLMOR");
    EXPECT_EQ(c.identity.version, "0.1.0");
    EXPECT_EQ(c.identity.identifier, "com.duziruredazader.quillmor");
    EXPECT_EQ(c.main_window.label, "main");
    EXPECT_EQ(c.main_window.title, "QUILLMOR");
    EXPECT_EQ(std::pair(c.main_window.width, c.main_window.height), std::pair(1600, 900));
    EXPECT_EQ(std::pair(c.main_window.min_width, c.main_window.min_height), std::pair(1280, 720));
    EXPECT_FALSE(c.main_window.decorated);
    EXPECT_EQ(c.main_window.background_rgba, 0x000000ffu);
    EXPECT_EQ(c.web_view.origin, "quillmor://app");
    EXPECT_EQ(c.web_view.start_url, "quillmor://app/index.html");
}

TEST(Config, InconsistentStoreFailsTheBuild) {
    // Static, so the bytes outlive the store built over them.
    static const std::uint8_t nothing[1] = {0};
    PageStore store({{"index.html", nothing}});
    // The error has to be carried from the building thread to the caller; an exception that leaves
    // a std::thread function ends the process instead.
    EXPECT_THROW(build_config_on_own_thread(store), std::runtime_error);
}

TEST(BridgeScripts, CarryTheKeyOsAndOriginAndRefuseValuesThatBreakOut) {
    BridgeScripts s = prepare_bridge_scripts("HelloWorldHelloWorld", "linux", "quillmor://app", "software");
    // The key stays in the isolated world: page script can read nothing of the page world's.
    EXPECT_NE(s.bridge_world.find("'HelloWorldHelloWorld'"), std::string::npos);
    EXPECT_EQ(s.page_world.find("HelloWorldHelloWorld"), std::string::npos);
    EXPECT_NE(s.page_world.find("const OS_NAME = 'linux';"), std::string::npos);
    EXPECT_NE(s.page_world.find("const COMPOSITING = 'software';"), std::string::npos);
    // This search works because the sample key holds no '@', which is itself a Z85 character; a
    // drawn key could contain one.
    for (const std::string* script : {&s.page_world, &s.bridge_world})
        EXPECT_EQ(script->find('@'), std::string::npos) << "every placeholder filled";
    EXPECT_NE(s.bridge_world.find("messageHandlers.quillmor;"), std::string::npos);
    // The quote would close the string literal early and let the rest of the value run as script.
    EXPECT_THROW(prepare_bridge_scripts("a'b", "linux", "x"), std::invalid_argument);
}
