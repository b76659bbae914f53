#include "platform/gtk/navigation.hpp"

#include <cctype>
#include <cerrno>
#include <optional>

#include <glib/gstdio.h>
#include <unistd.h>

#include "downloads.hpp"
#include "platform/gtk/callbacks.hpp"

namespace quillmor::platform::gtk {

namespace {

bool has_prefix(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Documents that carry the page's own downloads and empty frames; never a top document.
bool is_local_document(std::string_view uri) {
    return has_prefix(uri, "blob:") || has_prefix(uri, "data:") || has_prefix(uri, "about:");
}

// Why `dir` takes no new file, or nothing when it does (a file made there and removed at once).
std::optional<std::string> refuses_files(const std::string& dir) {
    std::string probe = dir + "/.quillmor-XXXXXX";
    const int fd = g_mkstemp(probe.data());
    if (fd < 0) return std::string(g_strerror(errno));
    close(fd);
    g_unlink(probe.c_str());
    return std::nullopt;
}

Navigation* self_of(gpointer data) { return static_cast<Navigation*>(data); }

const char* request_uri(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return uri ? uri : "";
}

// Links the page opens in a new window (target=_blank, window.open) go to the user's browser;
// the host never opens a second window.
void open_outside(WebKitNavigationAction* action) {
    const std::string uri = request_uri(action);
    if (!has_prefix(uri, "http://") && !has_prefix(uri, "https://")) return;
    GErrorHolder error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out()))
        report_failure("cannot open " + uri + " in the browser", error.message());
}

}  // namespace

Navigation::Navigation(WebView& web, EmitEvent emit) : web_(web), emit_(std::move(emit)) {
    g_signal_connect(web.view(), "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(web.view(), "create", G_CALLBACK(on_create), this);
    g_signal_connect(web.view(), "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(web.context(), "download-started", G_CALLBACK(on_download_started), this);
}

Navigation::~Navigation() {
    if (reload_source_ != 0) g_source_remove(reload_source_);
    g_signal_handlers_disconnect_by_data(web_.view(), this);
    g_signal_handlers_disconnect_by_data(web_.context(), this);
    for (auto& [download, entry] : downloads_) g_signal_handlers_disconnect_by_data(download, this);
}

std::string Navigation::download_dir() {
    const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // Without a configured folder GLib answers with the home folder; use ~/Downloads then.
    if (!d || std::string(d) == g_get_home_dir()) return std::string(g_get_home_dir()) + "/Downloads";
    return d;
}

gboolean Navigation::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
    return guarded("navigation policy", FALSE, [&]() -> gboolean {
        auto* self = self_of(data);
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: return self->decide_navigation(decision);
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
                auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
                open_outside(webkit_navigation_policy_decision_get_navigation_action(nav));
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: return self->decide_response(decision);
            default: return FALSE;
        }
    });
}

gboolean Navigation::decide_navigation(WebKitPolicyDecision* decision) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const std::string uri = request_uri(action);
    if (web_.is_app_url(uri)) {
        if (web_.take_handed_over(uri)) {
            webkit_policy_decision_use(decision);
        } else {
            // The page's own reloads and links back to the app: serve them in one piece.
            webkit_policy_decision_ignore(decision);
            web_.load_page(uri);
        }
        return TRUE;
    }
    if (is_local_document(uri)) {
        // Allowed for frames; a top document that goes there is stopped in on_load_changed.
        const bool clicked =
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
            webkit_navigation_action_is_user_gesture(action);
        if (clicked && !has_prefix(uri, "about:")) clicked_.insert(uri);
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The window never leaves the app: followed links, dropped links and the like stop here.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean Navigation::decide_response(WebKitPolicyDecision* decision) {
    auto* resp = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* raw = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(resp));
    const std::string uri = raw ? raw : "";
    const bool top_document = webkit_response_policy_decision_is_main_frame_main_resource(resp);
    const bool clicked = clicked_.count(uri) > 0;
    if (top_document && !web_.is_app_url(uri)) {
        // A blob or data document would replace the page: save it if the user clicked for it.
        if (clicked) {
            webkit_policy_decision_download(decision);
        } else {
            report("refused to replace the page with " + uri.substr(0, 64));
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    if (!webkit_response_policy_decision_is_mime_type_supported(resp)) {
        if (clicked)
            webkit_policy_decision_download(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
}

GtkWidget* Navigation::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    guarded("new window request", [&] { open_outside(action); });
    return nullptr;
}

void Navigation::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    guarded("page load", [&] {
        // The top document is the app's, or the stop page of a crashed page (also an app URL);
        // about:, data: and blob: belong in frames only. The policy decision cannot tell a frame
        // from the top document, so a foreign top document is caught here: stopped when it starts
        // where the engine allows that, and replaced by the app if it commits anyway (about:blank
        // commits at once). The page's saved state comes back with it; the console is never lost.
        if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_COMMITTED) return;
        auto* self = self_of(data);
        const char* raw = webkit_web_view_get_uri(view);
        const std::string uri = raw ? raw : "";
        if (self->web_.is_app_url(uri)) return;
        if (event == WEBKIT_LOAD_STARTED) {
            if (!is_local_document(uri)) return;
            report("refused to replace the page with " + uri.substr(0, 64));
            webkit_web_view_stop_loading(view);
            return;
        }
        report("the page was replaced by " + uri.substr(0, 64) + "; loading the app again");
        // Not from inside the engine's own load notification: on the next turn of the loop.
        if (self->reload_source_ == 0) self->reload_source_ = g_idle_add(on_reload_app, self);
    });
}

gboolean Navigation::on_reload_app(gpointer data) {
    auto* self = self_of(data);
    self->reload_source_ = 0;
    guarded("loading the app again", [&] { self->web_.load_page(self->web_.setup().start_url); });
    return G_SOURCE_REMOVE;
}

void Navigation::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    guarded("download", [&] {
        auto* self = self_of(data);
        WebKitURIRequest* request = webkit_download_get_request(download);
        const char* raw = request ? webkit_uri_request_get_uri(request) : nullptr;
        const std::string uri = raw ? raw : "";
        if (self->clicked_.erase(uri) == 0) {
            report("refused a download the user did not ask for: " + uri.substr(0, 64));
            webkit_download_cancel(download);
            // The page waits to hear how its save went: it was refused.
            DownloadOutcome refused(uri);
            refused.fail("the host saves only what a click asked for");
            if (auto event = refused.end()) self->emit_(event->name, event->payload);
            return;
        }
        self->downloads_.emplace(download, Download{retain(download), DownloadOutcome(uri)});
        webkit_download_set_allow_overwrite(download, FALSE);
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
        g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), self);
        g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), self);
    });
}

bool Navigation::reserved(const std::string& path) const {
    for (const auto& [download, entry] : downloads_)
        if (entry.outcome.path() == path) return true;
    return false;
}

gboolean Navigation::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    return guarded("download destination", FALSE, [&]() -> gboolean {
        return self_of(data)->decide_destination(download, suggested ? suggested : "");
    });
}

gboolean Navigation::decide_destination(WebKitDownload* download, const std::string& suggested) {
    const auto found = downloads_.find(download);
    if (found == downloads_.end()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    DownloadOutcome& outcome = found->second.outcome;
    // The page shows the reason; the line on stderr adds where.
    auto refuse = [&](const std::string& reason, const std::string& where) {
        report_failure("download not saved", reason + " (" + where + ")");
        outcome.fail(reason);
        webkit_download_cancel(download);
        return TRUE;
    };
    const std::string dir = download_dir();
    if (g_mkdir_with_parents(dir.c_str(), 0755) != 0)
        return refuse(std::string("cannot make the download folder: ") + g_strerror(errno), dir);
    // A name is free when no file has it and no other save under way is about to take it.
    const auto path = free_download_path(dir, suggested, [this](const std::string& p) {
        return g_file_test(p.c_str(), G_FILE_TEST_EXISTS) || reserved(p);
    });
    if (!path) return refuse("every numbered copy of the name is taken", dir + "/" + download_file_name(suggested));
    GErrorHolder error;
    GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, error.out()));
    if (!uri) return refuse("cannot save under that name: " + error.message(), *path);
    outcome.saving_to(*path);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void Navigation::on_download_failed(WebKitDownload* download, GError* error, gpointer data) {
    guarded("download failed", [&] {
        auto* self = self_of(data);
        const auto found = self->downloads_.find(download);
        if (found == self->downloads_.end()) return;
        DownloadOutcome& outcome = found->second.outcome;
        // A refusal of our own was reported when it was made; this is the engine's cancel after it.
        if (outcome.failed()) return;
        std::string reason = error && error->message && *error->message ? error->message : "unknown error";
        report_failure("download failed", reason);
        // The engine says little more than "cancelled" when it cannot write the file; the folder
        // itself tells why.
        if (!outcome.path().empty()) {
            const std::string dir = outcome.path().substr(0, outcome.path().rfind('/'));
            if (auto refused = refuses_files(dir))
                reason = "cannot write into the download folder: " + *refused;
            else
                reason = "the file could not be written: " + reason;
        }
        outcome.fail(reason);
    });
}

void Navigation::on_download_finished(WebKitDownload* download, gpointer data) {
    guarded("download finished", [&] {
        auto* self = self_of(data);
        const auto found = self->downloads_.find(download);
        if (found == self->downloads_.end()) return;
        std::optional<HostEvent> event = found->second.outcome.end();
        g_signal_handlers_disconnect_by_data(download, self);
        // The engine holds the download through its own signal; ours goes now.
        self->downloads_.erase(found);
        if (event) self->emit_(event->name, event->payload);
    });
}

}  // namespace quillmor::platform::gtk
