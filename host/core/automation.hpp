#pragma once
// Whether the host may be driven by a WebDriver server. WebKitWebDriver starts a browser with
// `--automation` and WEBKIT_INSPECTOR_SERVER naming the port it connects to; a build that takes
// automation hands its one web view to the driver's session. The shipped build never does: a
// remote-control port into the user's own window is not something a desktop program opens.
#include <optional>
#include <string>
#include <string_view>

namespace quillmor {

inline constexpr std::string_view kAutomationArgument = "--automation";

struct AutomationRequest {
    bool argument = false;                   // --automation was given
    const char* inspector_server = nullptr;  // WEBKIT_INSPECTOR_SERVER
    const char* inspector_http = nullptr;    // WEBKIT_INSPECTOR_HTTP_SERVER
};

enum class AutomationVerdict { Off, On, Refused };

struct AutomationDecision {
    AutomationVerdict verdict = AutomationVerdict::Off;
    std::string message;  // for Refused: the one line that says why
};

// `build_allows` is true only in the test builds.
AutomationDecision decide_automation(const AutomationRequest& request, bool build_allows);

}  // namespace quillmor
