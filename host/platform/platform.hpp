#pragma once
// The host's own view of a desktop platform: a window with its operations and events, a web view
// inside it with an app-private scheme handler, scripts injected at document creation and a
// message channel with replies, and dialogs. The GTK 3 + WebKitGTK backend lives in gtk/; other
// backends implement the same classes.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "compositing.hpp"
#include "config.hpp"
#include "host_ops.hpp"
#include "serve.hpp"

namespace quillmor::platform {

struct WebViewSetup {
    std::string data_dir;  // where the web view keeps what the page stores
    std::string cache_dir;
    std::string scheme;  // the app-private scheme
    std::string origin;  // the app-private origin, scheme://host
    std::string start_url;
    // Answers a request for the app-private origin. Called on worker threads, any number at once.
    std::function<Response(const std::string& url)> serve;
    // Scripts run at the creation of every document, before the page's own.
    std::string page_world_script;
    std::string bridge_world_script;
    std::string bridge_world_name;
    std::string message_handler_name;
    // A message from the bridge world. Called on the UI thread in arrival order; the returned text
    // is the reply, nothing means the message is never answered.
    std::function<std::optional<std::string>(const std::string& message)> on_message;
    bool console_to_stdout = false;
    Compositing compositing = Compositing::Accelerated;
    // The view is created as controlled by automation and given to the WebDriver session that asks.
    bool automation = false;
    // Test builds: a file of script read again before every page load and run at document start
    // after the bridge, so a test can set up the page's world before the page's own script runs.
    std::string test_scripts_file;
};

// The window's events (resized, moved, focus, drops, ...) reach the page's listeners through
// HostOps::emit_event, which the backend implements by running script in the bridge world.
class Window : public HostOps {
public:
    // Creates the web view inside the window and points it at the start URL. Throws on failure.
    virtual void create_web_view(const WebViewSetup& setup) = 0;
    // Closes the window the normal way (as the user would), so the web view can write its storage.
    virtual void close() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual std::string os_name() const = 0;
    // Opens the display. Throws std::runtime_error naming the problem.
    virtual void init() = 0;
    // What the machine's GPU looks like, for choose_compositing. Call after init().
    virtual CompositingFacts compositing_facts() = 0;
    // Creates and shows the window. Throws std::runtime_error naming the problem.
    virtual std::unique_ptr<Window> create_window(const WindowSettings& window_settings,
                                                  std::span<const std::uint8_t> icon_png) = 0;
    // Runs the event loop until the window is gone; SIGINT and SIGTERM close the window.
    virtual void run(Window& window) = 0;
    // A modal error dialog; does nothing where no display could be opened.
    virtual void show_error(const std::string& title, const std::string& message) = 0;
    // The per-user data and cache folders.
    virtual std::string user_data_dir() const = 0;
    virtual std::string user_cache_dir() const = 0;
};

std::unique_ptr<Platform> create_platform();

}  // namespace quillmor::platform
