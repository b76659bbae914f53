#pragma once
// The web view inside the main window: its web context and data folder, the app-private scheme,
// the bridge's scripts and message channel, and loading the page.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "downloads.hpp"
#include "platform/gtk/callbacks.hpp"
#include "platform/gtk/glib_handles.hpp"
#include "platform/platform.hpp"

namespace quillmor::platform::gtk {

// The answer to one bridge message, kept until it is sent. Sends nothing when dropped unsent.
class ScriptReply {
public:
    ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
    ScriptReply(ScriptReply&& other) noexcept;
    ScriptReply& operator=(ScriptReply&& other) noexcept;
    ~ScriptReply();

    void send(const std::string& text);

private:
    WebKitScriptMessageReply* reply_ = nullptr;
    GObjectPtr<JSCContext> context_;  // the reply's value must live in the message's context
};

class WebView {
public:
    using MessageHandler = std::function<void(const std::string& message, ScriptReply reply)>;

    // Creates the view inside `parent` and loads the start page. Throws std::runtime_error.
    WebView(GtkWindow* parent, const WindowSettings& window, const WebViewSetup& setup, MessageHandler on_message);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    WebKitWebView* view() const { return view_.get(); }
    WebKitWebContext* context() const { return context_.get(); }
    const WebViewSetup& setup() const { return setup_; }

    // The window is gone: nothing more is sent to the page.
    void detach() { detached_ = true; }

    // Runs script in the bridge's isolated world of the top document.
    void run_in_bridge_world(const std::string& script);

    bool is_app_url(const std::string& uri) const;
    // Hands the top document of the app origin over in one piece (decoded off the UI thread).
    void load_page(const std::string& url);
    // True once for the URL that load_page has just handed over: its navigation may go ahead.
    bool take_handed_over(const std::string& uri);

private:
    using Serve = std::function<Response(const std::string&)>;
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer serve_function);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self);

    void show_crash_page();
    void add_document_start_scripts(const std::string& test_script);
    void refresh_test_scripts();

    WebViewSetup setup_;
    MessageHandler on_message_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<WebKitAutomationSession> automation_;
    bool automation_view_given_ = false;
    std::string handed_over_uri_;
    std::string test_script_;
    ReloadLimit reloads_;
    bool detached_ = false;
    Lifetime lifetime_;
};

}  // namespace quillmor::platform::gtk
