/*
 * Ties the main window to its web view and carries traffic both ways between page and host. A page
 * message goes through on_message() to the handler given at set-up; if that changes fullscreen or
 * maximize, expect_state() notes the awaited bit in expected_ and the answer is parked in
 * deferred_ until the window's state callback flushes it. Events go to the page through
 * emit_event(), which drops them until create_web_view() has made the view.
 */
#include "platform/gtk/host_window.hpp"

#include "bridge_scripts.hpp"
#include "config.hpp"

namespace quillmor::platform::gtk {

using nlohmann::json;

HostWindow::HostWindow(const WindowSettings& settings, std::span<const std::uint8_t> icon_png)
    : settings_(settings),
      window_(settings, icon_png, [this](std::string_view name, const json& payload) { emit_event(name, payload); }) {
    window_.on_state_changed = [this] { deferred_.flush(window_.state(), false); };
    // The window can be destroyed before a web view was ever created, hence the check.
    window_.on_destroyed = [this] {
        if (web_) web_->detach();
    };
}

HostWindow::~HostWindow() {
    // Everything that listens to the view goes before the view, and the view before the window.
    drops_.reset();
    navigation_.reset();
    web_.reset();
}

void HostWindow::create_web_view(const WebViewSetup& setup) {
    handle_message_ = setup.on_message;
    web_ = std::make_unique<WebView>(
        window_.widget(), settings_, setup,
        [this](const std::string& message, ScriptReply reply) { on_message(message, std::move(reply)); });
    navigation_ = std::make_unique<Navigation>(
        *web_, [this](std::string_view name, const json& payload) { emit_event(name, payload); });
    drops_ = std::make_unique<FileDrops>(*web_);
    window_.track_presses(GTK_WIDGET(web_->view()));
    // These events come after web_ is set, as emit_event() would drop them before that.
    emit_event("window.created", json{{"label", settings_.label}});
    emit_event("webview.created", json{{"label", settings_.label}});
    // Loading comes last, so navigation, file drops and press tracking are in place before the
    // page starts.
    web_->load_page(setup.start_url);
}

void HostWindow::on_message(const std::string& message, ScriptReply reply) {
    // Clears what an operation run outside a message may have left, which would otherwise delay
    // this unrelated answer.
    expected_.reset();
    std::optional<std::string> answer = handle_message_(message);
    // A dropped call gets no reply; its promise is left unsettled.
    if (!answer) return;
    if (expected_) {
        deferred_.add(std::move(reply), std::move(*answer), *expected_);
        expected_.reset();
        return;
    }
    reply.send(*answer);
}

// Records a wait only if the state differs from the wanted one. Asking for fullscreen when already
// fullscreen causes no state change, so its answer would sit until the timeout.
void HostWindow::expect_state(GdkWindowState bit, bool on) {
    if (static_cast<bool>(window_.state() & bit) != on) expected_ = ExpectedState{bit, on};
}

void HostWindow::set_fullscreen(bool on) {
    // Called before the change is requested, so that the comparison sees the old state.
    expect_state(GDK_WINDOW_STATE_FULLSCREEN, on);
    window_.set_fullscreen(on);
}

void HostWindow::toggle_maximize() {
    // The target is the opposite of the current bit: a maximized window waits for the bit to
    // clear, a normal one for it to be set.
    expect_state(GDK_WINDOW_STATE_MAXIMIZED, !(window_.state() & GDK_WINDOW_STATE_MAXIMIZED));
    window_.toggle_maximize();
}

void HostWindow::emit_event(std::string_view name, const json& payload) {
    if (!web_ || window_.destroyed()) return;
    web_->run_in_bridge_world(bridge_world_call("emit", {std::string(name), payload}));
}

std::string HostWindow::shell_version() {
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

std::optional<std::string> HostWindow::well_known_directory(std::string_view name) {
    const std::string id(kAppIdentifier);
    // GLib returns null for a user directory that is not configured; this becomes nullopt, the
    // same answer as for an unknown name.
    auto special = [](GUserDirectory which) -> std::optional<std::string> {
        const char* d = g_get_user_special_dir(which);
        return d ? std::optional<std::string>(d) : std::nullopt;
    };
    if (name == "home") return g_get_home_dir();
    if (name == "temp") return g_get_tmp_dir();
    if (name == "data" || name == "localData") return g_get_user_data_dir();
    if (name == "config") return g_get_user_config_dir();
    if (name == "cache") return g_get_user_cache_dir();
    if (name == "appData" || name == "appLocalData") return std::string(g_get_user_data_dir()) + "/" + id;
    if (name == "appConfig") return std::string(g_get_user_config_dir()) + "/" + id;
    if (name == "appCache") return std::string(g_get_user_cache_dir()) + "/" + id;
    if (name == "download") return Navigation::download_dir();
    if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
    if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
    if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
    if (name == "audio") return special(G_USER_DIRECTORY_MUSIC);
    if (name == "video") return special(G_USER_DIRECTORY_VIDEOS);
    if (name == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    if (name == "template") return special(G_USER_DIRECTORY_TEMPLATES);
    return std::nullopt;
}

}  // namespace quillmor::platform::gtk
