#pragma once
// Where the web view may go: the top document stays the app; links for a new window go to the
// user's browser; only what the user asked to save is saved, into the download folder, and the
// page is told how each save it started ended.
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "downloads.hpp"
#include "platform/gtk/glib_handles.hpp"
#include "platform/gtk/web_view.hpp"

namespace quillmor::platform::gtk {

class Navigation {
public:
    using EmitEvent = std::function<void(std::string_view name, const nlohmann::json& payload)>;

    // `emit` sends a host event to the page (download.finished, download.failed).
    Navigation(WebView& web, EmitEvent emit);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // The user's download folder (~/Downloads when none is configured).
    static std::string download_dir();

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
    static void on_download_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_download_finished(WebKitDownload* download, gpointer self);
    static gboolean on_reload_app(gpointer self);

    gboolean decide_navigation(WebKitPolicyDecision* decision);
    gboolean decide_response(WebKitPolicyDecision* decision);
    gboolean decide_destination(WebKitDownload* download, const std::string& suggested);
    // Whether a download under way is already writing to `path`.
    bool reserved(const std::string& path) const;

    struct Download {
        GObjectPtr<WebKitDownload> download;
        DownloadOutcome outcome;
    };

    WebView& web_;
    EmitEvent emit_;
    // Saves under way, until the engine says each has ended; their signals point at this object.
    std::map<WebKitDownload*, Download> downloads_;
    // blob: and data: URLs the user navigated to by a click: the only ones that may be saved.
    std::set<std::string> clicked_;
    guint reload_source_ = 0;  // a pending reload of the app after a foreign top document
};

}  // namespace quillmor::platform::gtk
