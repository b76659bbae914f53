/*
 * Tests how a page URL is answered from a store of compressed files. serve_request turns the URL
 * into a path, the path into a store key, looks that up with fallbacks down to /index.html, and
 * labels the decoded bytes with a content type. The table checks whole responses, and later tests
 * take the steps one at a time: request_path with store_key, lookup, and content_type_for. Stores
 * are built by TestStore, whose add takes readable text while add_raw takes bytes as they are,
 * which is how damaged entries get in.
 */
#include <gtest/gtest.h>

#include <string>

#include "serve.hpp"
#include "test_store.hpp"

using namespace quillmor;
using namespace std::string_literals;

namespace {

const std::string kOrigin = "quillmor://app";
const std::string kPage = "<!doctype html><html><body>page</body></html>";
const std::string kAbout = "<!DOCTYPE html><title>about</title>";
const std::string kDocs = "<html><body>docs</body></html>";

std::string body_text(const Response& r) { return {r.body.begin(), r.body.end()}; }

struct ServeCase {
    const char* name;
    std::string url;
    int status;
    std::string content_type;
    std::string body;
};

// Keeps test names and failure output readable instead of a byte dump of the case.
void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.url; }
// GoogleTest builds the test's name from this, so each name must be unique and use only letters,
// digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<ServeCase>& param) { return param.param.name; }

class ServeTable : public ::testing::TestWithParam<ServeCase> {
protected:
    // Each test gets its own store. The three bodies differ, so a body shows which entry was
    // served.
    static TestStore fixture() {
        TestStore t;
        t.add("/index.html", kPage).add("/about.html", kAbout).add("/docs/index.html", kDocs);
        return t;
    }
};

TEST_P(ServeTable, AnswersFromTheStore) {
    const ServeCase& c = GetParam();
    TestStore t = fixture();
    Response r = serve_request(t.store(), c.url, kOrigin);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("Content-Type"), c.content_type);
    EXPECT_EQ(body_text(r), c.body);
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
    // The page loads its font from the network and runs inline scripts: no CSP, no caching rules.
    EXPECT_EQ(r.headers.size(), 2u);
    EXPECT_EQ(r.header("Content-Security-Policy"), "");
    EXPECT_EQ(r.header("Cache-Control"), "");
}

// A path that matches nothing gets the start page with status 200, even a sound file, so there is
// no 404 in the table. "about" finds /about.html and "docs" finds /docs/index.html. In "about#a?b"
// the path ends at the '#'; cutting only at '?' would look for "about#a" and serve the start page
// instead.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServeTable,
    ::testing::Values(
        ServeCase{"root", "quillmor://app/", 200, "text/html", kPage},
        ServeCase{"bare_origin", "quillmor://app", 200, "text/html", kPage},
        ServeCase{"index", "quillmor://app/index.html", 200, "text/html", kPage},
        ServeCase{"query_and_fragment", "quillmor://app/index.html?x=1#top", 200, "text/html", kPage},
        ServeCase{"fragment_before_query", "quillmor://app/about#a?b", 200, "text/html", kAbout},
        ServeCase{"percent_escaped_letter", "quillmor://app/%69ndex.html", 200, "text/html", kPage},
        ServeCase{"missing_sound_falls_back", "quillmor://app/sounds/newchapter.mp3", 200, "text/html", kPage},
        ServeCase{"html_suffix", "quillmor://app/about", 200, "text/html", kAbout},
        ServeCase{"folder_with_slash", "quillmor://app/docs/", 200, "text/html", kDocs},
        ServeCase{"folder_without_slash", "quillmor://app/docs", 200, "text/html", kDocs},
        ServeCase{"backslashes", "quillmor://app/docs%5Cindex.html", 200, "text/html", kDocs},
        ServeCase{"dot_and_repeated_separators", "quillmor://app/./docs//./index.html", 200, "text/html", kDocs},
        ServeCase{"invalid_percent_escape", "quillmor://app/%zz%", 200, "text/html", kPage},
        ServeCase{"invalid_utf8", "quillmor://app/about%FF", 200, "text/html", kPage},
        ServeCase{"other_origin", "https://example.com/about", 200, "text/html", kPage},
        ServeCase{"look_alike_host", "quillmor://apple/about", 200, "text/html", kPage}),
    CaseName);

// request_path drops one leading and one trailing slash, decodes escapes, and puts index.html for
// an empty path. store_key then turns backslashes into slashes, removes empty and "." segments,
// and adds the leading slash. ".." is kept as an ordinary segment, so a key never climbs. An
// incomplete escape such as "%4" stays as written.
TEST(RequestPath, FollowsTheStepsInOrder) {
    struct Case {
        std::string url, path, key;
    } cases[] = {
        {"quillmor://app/", "index.html", "/index.html"},
        {"quillmor://app/a/b/", "a/b", "/a/b"},
        {"quillmor://app//a", "/a", "/a"},
        {"quillmor://app/a%2Fb", "a/b", "/a/b"},
        {"quillmor://app/x/./y/../z", "x/./y/../z", "/x/y/../z"},
        {"quillmor://app/%E2%82%AC", "\xE2\x82\xAC", "/\xE2\x82\xAC"},
        {"quillmor://app/%C3%28", "\xEF\xBF\xBD(", "/\xEF\xBF\xBD("},  // bad continuation byte
        {"quillmor://app/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"quillmor://app/%4", "%4", "/%4"},
        {"quillmor://app/a\\\\b\\", "a\\\\b\\", "/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string path = request_path(c.url, kOrigin);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(store_key(path), c.key);
    }
}

TEST(ServeFailure, PageThatFailsToDecodeGives500WithThePath) {
    std::vector<std::uint8_t> broken = TestStore::compress(kPage);
    // Half a stream cannot decode, and with /index.html broken there is no fallback left, hence
    // the 500.
    broken.resize(broken.size() / 2);  // truncated stream
    TestStore t;
    t.add_raw("/index.html", broken);
    for (const auto& [url, path] : {std::pair{"quillmor://app/", "index.html"},
                                    std::pair{"quillmor://app/sounds/newchapter.mp3?x", "sounds/newchapter.mp3"}}) {
        Response r = serve_request(t.store(), url, kOrigin);
        EXPECT_EQ(r.status, 500);
        EXPECT_EQ(r.header("Content-Type"), "text/plain");
        EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
        // The message names the path that was asked for, without its query, and not the
        // /index.html that failed last.
        EXPECT_EQ(body_text(r), std::string("asset not found: ") + path);
    }
}

TEST(ServeFailure, CorruptEntryCountsAsAbsentAndTheNextFallbackServes) {
    TestStore t;
    t.add_raw("/about.html", {0x1b, 0xff, 0xff, 0xff, 0x00}).add("/index.html", kPage);
    EXPECT_EQ(body_text(serve_request(t.store(), "quillmor://app/about.html", kOrigin)), kPage);
    // Trailing garbage after a complete stream is not a clean entry either.
    std::vector<std::uint8_t> trailing = TestStore::compress(kAbout);
    // The stream before this byte is whole, so the lookup fails only if the decoder also checks
    // that all input was used.
    trailing.push_back(0x42);
    TestStore u;
    u.add_raw("/about.html", trailing);
    EXPECT_FALSE(u.store().lookup("/about.html"));
}

TEST(PageStore, DecodesLargeEntriesExactly) {
    std::string big;
    // The numbers vary so that the text is not one repeated line. A line has at least 14
    // characters, so i stays below about 215,000 and i * 7919 below the limit of a 32-bit int.
    for (int i = 0; big.size() < 3'000'000; ++i) big += "<p>line " + std::to_string(i * 7919 % 100003) + "</p>\n";
    TestStore t;
    t.add("/index.html", big);
    auto decoded = t.store().lookup("/index.html");
    ASSERT_TRUE(decoded);
    // The form with both end iterators also compares lengths, so a shortened result fails.
    EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), big.begin(), big.end()));
    // lookup takes exact keys; trying ".html" is left to serve_request.
    EXPECT_FALSE(t.store().lookup("/index"));
}

TEST(ContentType, SignatureFirstThenExtension) {
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // The RIFF rows need the s suffix: without it the string would end at the first zero byte and
    // lose the WEBP or WAVE mark behind it.
    struct Case {
        std::string data, path, type;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n....", "x.txt", "image/png"},
        {"GIF89a...", "x", "image/gif"},
        {"ID3\x04....", "a.bin", "audio/mpeg"},
        {"RIFF\0\0\0\0WEBPVP8 "s, "a", "image/webp"},
        {"RIFF\0\0\0\0WAVEfmt "s, "a", "audio/wav"},
        {"\xEF\xBB\xBF  <!DOCTYPE HTML>", "a.mp3", "text/html"},
        {"<?xml version=\"1.0\"?>", "a", "application/xml"},
        {"<article>", "a.css", "text/css"},
        {"body{}", "style.css", "text/css"},
        {"export {}", "m.mjs", "text/javascript"},
        {"plain", "noext", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(content_type_for(bytes(c.data), c.path), c.type);
    }
}

}  // namespace
