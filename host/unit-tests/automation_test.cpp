/*
 * Checks, as one table of start-up situations, whether automation ends up off, on or refused, and
 * what a refusal tells the user. Each row goes through decide_automation once.
 */
#include <gtest/gtest.h>

#include "automation.hpp"

using namespace quillmor;

TEST(Automation, OnlyTheTestBuildTakesADriverAndOnlyWhenTheDriverStartedIt) {
    using enum AutomationVerdict;
    struct Case {
        const char* what;
        // Filled by position: the --automation flag, then the inspector server and the inspector
        // HTTP server variables. A nullptr means unset, and {} leaves the defaults.
        AutomationRequest request;
        bool build_allows;
        AutomationVerdict expected;
        const char* says;  // part of the refusal, "" for none
    };
    const Case cases[] = {
        {"a plain start", {}, false, Off, ""},
        {"a plain start of the test build", {}, true, Off, ""},
        {"empty variables count as unset", {false, "", ""}, false, Off, ""},
        {"the driver starting the shipped build", {true, "127.0.0.1:4567", nullptr}, false, Refused, "--automation"},
        {"--automation alone, shipped", {true, nullptr, nullptr}, false, Refused, "does not allow automation"},
        {"an inspector port, shipped", {false, "127.0.0.1:1", nullptr}, false, Refused, "WEBKIT_INSPECTOR_SERVER"},
        {"an inspector web port, shipped", {false, nullptr, "127.0.0.1:1"}, false, Refused, "HTTP_SERVER"},
        {"the driver starting the test build", {true, "127.0.0.1:4567", nullptr}, true, On, ""},
        {"an inspector port without a driver", {false, "127.0.0.1:1", nullptr}, true, Refused, "without --automation"},
        {"--automation without a port", {true, nullptr, nullptr}, true, Refused, "needs WEBKIT_INSPECTOR_SERVER"},
    };
    // EXPECT does not stop the loop, so one run reports every failing row, each named by `what`.
    for (const Case& c : cases) {
        const AutomationDecision d = decide_automation(c.request, c.build_allows);
        EXPECT_EQ(d.verdict, c.expected) << c.what;
        // An empty text would be found in any message, so the search is skipped for it.
        if (*c.says) {
            EXPECT_NE(d.message.find(c.says), std::string::npos) << c.what << ": " << d.message;
        }
        // Only a refusal may carry a message.
        if (c.expected != Refused) {
            EXPECT_TRUE(d.message.empty()) << c.what;
        }
    }
}
