#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "acl.hpp"
#include "page_store.hpp"

namespace quillmor {

struct Identity {
    std::string product_name;  // window title and the name the bridge reports
    std::string version;
    std::string identifier;  // names the web view's data folder; never change it (stored data hangs on it)
    std::string maker;
};

struct WindowSettings {
    std::string label;
    std::string title;
    int width = 0, height = 0;          // logical pixels
    int min_width = 0, min_height = 0;  // logical pixels
    bool centred = true;
    bool decorated = false;
    bool resizable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool focused = true;
    unsigned background_rgba = 0x000000ffu;  // seen until the page paints
};

struct WebViewSettings {
    std::string scheme;     // the app-private origin's scheme
    std::string origin;     // scheme://host, without a trailing slash
    std::string start_url;  // the page
    bool developer_tools = false;
    bool zoom_by_keys_or_wheel = false;
    bool private_mode = false;
};

struct Config {
    Identity identity;
    WindowSettings main_window;
    WebViewSettings web_view;
    PermissionTable permissions;
    const PageStore* store = nullptr;
};

// The compiled-in configuration. Throws std::runtime_error when it is inconsistent.
Config build_config(const PageStore& store);

// Builds the configuration on a short-lived thread with an 8 MiB stack and waits for it;
// rethrows whatever the build threw.
Config build_config_on_own_thread(const PageStore& store);

inline constexpr std::string_view kAppOrigin = "quillmor://app";
// Names the web view's data folder and the desktop entry; the build sets it (QUILLMOR_APP_ID).
inline constexpr std::string_view kAppIdentifier = QUILLMOR_APP_ID;

}  // namespace quillmor
