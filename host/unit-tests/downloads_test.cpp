// Where the page's saves go and what the page is told of each: a free name beside taken ones,
// and exactly one verdict per save whatever order the engine reports in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "downloads.hpp"

using namespace quillmor;
using nlohmann::json;

// The taken names come from a set through the predicate, so the search runs without a disk. The
// plain name is tried first, then the numbers upwards from 1.
TEST(FreeDownloadPath, OwnNameOrTheFirstFreeCopyNeverATakenOne) {
    struct Case {
        std::set<std::string> taken;
        std::string expected;
    } cases[] = {
        {{}, "/d/art.png"},
        {{"/d/art.png"}, "/d/art (1).png"},
        {{"/d/art.png", "/d/art (1).png", "/d/art (2).png"}, "/d/art (3).png"},
        // A gap is filled: the next save after a copy was removed takes its number again.
        {{"/d/art.png", "/d/art (2).png"}, "/d/art (1).png"},
        {{"/d/art (1).png"}, "/d/art.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto path =
            free_download_path("/d", "art.png", [&](const std::string& p) { return c.taken.count(p) > 0; });
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, c.expected);
    }
    int asked = 0;
    // The predicate counts its calls and calls every name taken, so the search must give up with
    // an empty result. The extra one in the expected count is the plain name, tried before the
    // numbered copies.
    EXPECT_FALSE(free_download_path("/d", "art.png", [&](const std::string&) { return ++asked > 0; }).has_value());
    EXPECT_EQ(asked, kMaxDownloadCopies + 1);
}

// An outcome gathers what is reported during one save, and end() turns it into the event. The
// first failure reason is kept: after the host's "cannot make the download folder", the engine's
// cancel changes nothing. A destination with no failure means finished; neither one means "nothing
// was saved".
TEST(DownloadOutcome, OneVerdictPerSaveTheHostsOwnReasonBeforeTheEnginesCancel) {
    const std::string url = "blob:quillmor://app/5f0c";
    using Step = std::function<void(DownloadOutcome&)>;
    // Only the last segment of this path reaches the page, as the name "art (1).png".
    const Step to_copy = [](DownloadOutcome& o) { o.saving_to("/home/u/Downloads/art (1).png"); };
    const Step cancelled = [](DownloadOutcome& o) { o.fail("Download was cancelled by user"); };
    struct Case {
        const char* what;
        // Played in order on a fresh outcome, so a row can state which report came first.
        std::vector<Step> steps;
        json expected;
    } cases[] = {
        {"written", {to_copy}, {{"event", "download.finished"}, {"name", "art (1).png"}}},
        {"refused by the host, then the engine's cancel",
         {to_copy, [](DownloadOutcome& o) { o.fail("cannot make the download folder: Not a directory"); }, cancelled},
         {{"event", "download.failed"},
          {"name", "art (1).png"},
          {"reason", "cannot make the download folder: Not a directory"}}},
        {"refused before a destination",
         {cancelled},
         {{"event", "download.failed"}, {"name", ""}, {"reason", "Download was cancelled by user"}}},
        {"a failure without words",
         {to_copy, [](DownloadOutcome& o) { o.fail(""); }},
         {{"event", "download.failed"}, {"name", "art (1).png"}, {"reason", "unknown error"}}},
        {"ended with nothing saved", {}, {{"event", "download.failed"}, {"name", ""}, {"reason", "nothing was saved"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadOutcome outcome(url);
        for (const Step& step : c.steps) step(outcome);
        const auto event = outcome.end();
        ASSERT_TRUE(event.has_value());
        // The URL is checked and removed, and the event's name is added, so that one comparison
        // covers the whole payload. A stray field, such as a reason on a finished save, would fail
        // it.
        json seen = event->payload;
        EXPECT_EQ(seen.at("url"), url);
        seen.erase("url");
        seen["event"] = event->name;
        EXPECT_EQ(seen, c.expected);
        // Calling end() again must give nothing, or the page would hear of the same save twice.
        EXPECT_FALSE(outcome.end().has_value()) << "a second verdict";
    }
}
