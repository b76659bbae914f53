/*
 * Brings the host up in a fixed order and runs it until the platform's loop returns: automation
 * verdict, launch key, configuration, platform, compositing choice, bridge scripts, window, bridge
 * and web view. The same launch key goes into the scripts and into the Bridge, so calls from the
 * page can be matched against it. A WebViewSetup ties the parts together through two callbacks,
 * one serving requests from the store and one passing messages to the bridge. Failures caught
 * along the way are reported on stderr and end the start with a nonzero status.
 */
#include "host_main.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "automation.hpp"
#include "bridge.hpp"
#include "bridge_scripts.hpp"
#include "compositing.hpp"
#include "config.hpp"
#include "embedded_assets.hpp"
#include "launch_key.hpp"
#include "page_store.hpp"
#include "platform/platform.hpp"
#include "report.hpp"
#include "serve.hpp"

namespace quillmor {

namespace {

constexpr int kConfigFailure = 101;
constexpr int kStartFailure = 1;
// The same status that main returns for an unknown argument.
constexpr int kRefused = 2;

}  // namespace

int host_main(const HostOptions& options) {
    // Decided before anything is created, so a refusal has nothing to undo.
    const AutomationDecision automation =
        decide_automation({options.automation_argument, std::getenv("WEBKIT_INSPECTOR_SERVER"),
                           std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER")},
                          options.automation_allowed);
    if (automation.verdict == AutomationVerdict::Refused) {
        report(automation.message);
        return kRefused;
    }

    std::unique_ptr<platform::Platform> platform = platform::create_platform();

    std::string launch_key;
    try {
        launch_key = draw_launch_key();
    } catch (const std::exception& e) {
        report(e.what());
        return kStartFailure;
    }

    Config config;
    try {
        config = build_config_on_own_thread(embedded_page_store());
    } catch (const std::exception& e) {
        report(std::string("cannot build the embedded configuration: ") + e.what());
        return kConfigFailure;
    }

    try {
        // Initialised only now, so a failure to draw the key or build the configuration returns
        // before this step.
        platform->init();
    } catch (const std::exception& e) {
        report(e.what());
        return kStartFailure;
    }

    const auto probe_start = std::chrono::steady_clock::now();
    CompositingFacts facts = platform->compositing_facts();
    // Set after the probe, since assigning the returned struct would overwrite it, and before the
    // choice that reads it.
    facts.option = options.compositing;
    const CompositingChoice compositing = choose_compositing(facts);
    // The time covers both the probe and the choice.
    const double probe_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - probe_start).count();
    char took[48];
    std::snprintf(took, sizeof took, "; decided in %.1f ms", probe_ms);
    report(describe(compositing) + took);

    BridgeScripts scripts;
    try {
        scripts = prepare_bridge_scripts(launch_key, platform->os_name(), kAppOrigin,
                                         compositing.mode == Compositing::Software ? "software" : "gpu");
    } catch (const std::exception& e) {
        report(e.what());
        return kStartFailure;
    }

    std::unique_ptr<platform::Window> window;
    try {
        window = platform->create_window(config.main_window, assets::window_icon_png());
    } catch (const std::exception& e) {
        report(std::string("cannot create the window: ") + e.what());
        platform->show_error("Error", std::string("QUILLMOR could not create its window.\n\n") + e.what());
        return kStartFailure;
    }

    Bridge bridge(config, launch_key, *window);

    platform::WebViewSetup setup;
    setup.data_dir = platform->user_data_dir() + "/" + config.identity.identifier;
    setup.cache_dir = platform->user_cache_dir() + "/" + config.identity.identifier;
    setup.scheme = config.web_view.scheme;
    setup.origin = config.web_view.origin;
    setup.start_url = config.web_view.start_url;
    const PageStore* store = config.store;
    const std::string origin = config.web_view.origin;
    // The store pointer and the origin are captured by value, so the callback does not depend on
    // the local config object.
    setup.serve = [store, origin](const std::string& url) { return serve_request(*store, url, origin); };
    setup.page_world_script = scripts.page_world;
    // The newline keeps the extra script off the last line of the bridge's script, where a
    // trailing line comment would swallow its start.
    if (options.extra_document_start_script)
        setup.page_world_script += std::string("\n") + options.extra_document_start_script;
    setup.bridge_world_script = scripts.bridge_world;
    setup.bridge_world_name = scripts.world_name;
    setup.message_handler_name = scripts.handler_name;
    const std::string label = config.main_window.label;
    // The bridge is captured by reference; it is a local of this function and stays alive
    // throughout platform->run below.
    setup.on_message = [&bridge, label](const std::string& message) -> std::optional<std::string> {
        CallOutcome outcome = bridge.handle(message, label);
        // A dropped message gets no reply at all; a resolved or rejected one gets JSON text.
        if (outcome.kind == CallOutcome::Kind::Dropped) return std::nullopt;
        return outcome.reply_json();
    };
    setup.console_to_stdout = options.console_to_stdout;
    setup.compositing = compositing.mode;
    setup.automation = automation.verdict == AutomationVerdict::On;
    if (options.test_scripts_file) setup.test_scripts_file = options.test_scripts_file;
    if (setup.automation) report("automation: the web view is handed to the WebDriver session");

    try {
        window->create_web_view(setup);
    } catch (const std::exception& e) {
        report(std::string("cannot create the web view: ") + e.what());
        platform->show_error("Error", std::string("QUILLMOR could not create its web view.\n\n") + e.what());
        return kStartFailure;
    }

    platform->run(*window);
    return 0;
}

// Options are filled in as arguments are read, so those before an unknown one stay set when this
// returns false.
bool parse_arguments(int argc, char** argv, HostOptions& options) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == kAutomationArgument) {
            options.automation_argument = true;
            continue;
        }
        const std::string_view option = compositing_option(argv[i]);
        if (option.empty()) {
            report(std::string("unknown argument ") + argv[i] + " (known: --gpu-compositing, --software-compositing)");
            return false;
        }
        // A later compositing argument replaces an earlier one.
        options.compositing = option;
    }
    return true;
}

}  // namespace quillmor
