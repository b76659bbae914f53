/*
 * Decides from the command-line flag, the two inspector variables and the kind of build whether a
 * WebDriver session may drive the host. With neither flag nor variable the answer is Off;
 * otherwise each missing condition refuses with its own message, and On is what remains.
 */
#include "automation.hpp"

namespace quillmor {

namespace {

// A variable set to an empty string counts as unset.
bool set(const char* value) { return value && *value; }

}  // namespace

AutomationDecision decide_automation(const AutomationRequest& request, bool build_allows) {
    const bool inspector = set(request.inspector_server) || set(request.inspector_http);
    if (!request.argument && !inspector) return {};
    if (!build_allows) {
        // Names what triggered the refusal, joined with "and" when the flag and a variable are
        // both present. If both variables are set, the message mentions just the first.
        std::string why = request.argument ? "started with --automation" : "";
        if (inspector) {
            if (!why.empty()) why += " and ";
            why += set(request.inspector_server) ? "WEBKIT_INSPECTOR_SERVER set" : "WEBKIT_INSPECTOR_HTTP_SERVER set";
        }
        return {AutomationVerdict::Refused, "this build does not allow automation or remote inspection (" + why +
                                                "); only the test build quillmor-page-e2e does"};
    }
    // The test build opens the inspector port only for the driver's session, never on its own.
    if (!request.argument)
        return {AutomationVerdict::Refused,
                "WEBKIT_INSPECTOR_SERVER is set without --automation; remote inspection is not offered"};
    if (!set(request.inspector_server))
        return {AutomationVerdict::Refused,
                "--automation needs WEBKIT_INSPECTOR_SERVER (the WebDriver server sets it when it starts the host)"};
    return {AutomationVerdict::On, {}};
}

}  // namespace quillmor
