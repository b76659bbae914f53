/*
 * Builds one WebKitGTK view in the host's window, serves the app's private scheme to it and
 * carries messages between the page and the host. The constructor sets up the context, the content
 * manager and then the view. Top documents and scheme requests both run the serving function off
 * the UI thread and finish in a callback, which either hands the document over or answers WebKit's
 * request. Bridge messages arrive as strings, each with a ScriptReply that can be kept and
 * answered later. When the web process ends, the start page is loaded again until the reload limit
 * refuses, and then a fixed page is shown. Signal handlers hold a raw pointer to the view object,
 * so its destructor disconnects them.
 */
#include "platform/gtk/web_view.hpp"

#include <libsoup/soup.h>

#include <stdexcept>
#include <vector>

namespace quillmor::platform::gtk {

namespace {

// Searching backwards from position 0 can match only at the start, so a mismatch does not scan the
// rest of the string.
bool has_prefix(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// Valid only for signals connected with the WebView as their data; the scheme handler gets a Serve
// pointer instead and must not use this.
WebView* self_of(gpointer data) { return static_cast<WebView*>(data); }

// Unpacks 0xRRGGBBAA into GDK's 0 to 1 range: 0x336699ff gives red 51/255 = 0.2, green 0.4, blue
// 0.6 and alpha 1.0.
GdkRGBA colour(unsigned rgba) {
    return {((rgba >> 24) & 0xff) / 255.0, ((rgba >> 16) & 0xff) / 255.0, ((rgba >> 8) & 0xff) / 255.0,
            (rgba & 0xff) / 255.0};
}

// Answers one scheme request. The body is moved out of `response`, which is why it is taken by
// non-const reference; status and headers are still read from it afterwards.
void finish_scheme_request(WebKitURISchemeRequest* request, Response& response) {
    // The body moves into GBytes without a copy; GLib frees it when WebKit is done with it.
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    // GBytes points at the vector's storage while the free function receives the vector itself,
    // because that storage can only be released by deleting its owner.
    GBytesPtr bytes(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body));
    // The stream takes its own reference to the bytes, so the body outlives the local handle for
    // as long as WebKit reads from it.
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto answer =
        adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
    // Without a Content-Type header no type is set here, rather than an empty one.
    const std::string type = response.header("Content-Type");
    if (!type.empty()) webkit_uri_scheme_response_set_content_type(answer.get(), type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Appending instead of replacing keeps two headers of the same name as two separate entries.
    for (const auto& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// Shown in place of the page when it keeps taking the web process down with it.
constexpr const char* kCrashPage = R"HTML(<!doctype html><meta charset="utf-8"><title>QUILLMOR</title>
<body style="background:#000;color:#eef1ff;font:16px monospace;padding:48px">
<h1 style="font-size:20px">QUILLMOR STOPPED</h1>
<p>The page took the web view down with it four times within a minute, so it is not loaded again.</p>
<p>Close the window and start QUILLMOR again. If this keeps happening, run it from a terminal and
keep what it prints: the lines starting with "quillmor:" say what went wrong.</p></body>)HTML";

}  // namespace

// --- replies ---------------------------------------------------------------------------------------

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context)))) {}

// Leaves `other` with a null reply, so its destructor releases nothing and its send does nothing.
ScriptReply::ScriptReply(ScriptReply&& other) noexcept
    : reply_(std::exchange(other.reply_, nullptr)), context_(std::move(other.context_)) {}

// A reply still held here is released unsent before the new one is taken over. The self-assignment
// test keeps that release from dropping the very reply being moved.
ScriptReply& ScriptReply::operator=(ScriptReply&& other) noexcept {
    if (this != &other) {
        if (reply_) webkit_script_message_reply_unref(reply_);
        reply_ = std::exchange(other.reply_, nullptr);
        context_ = std::move(other.context_);
    }
    return *this;
}

ScriptReply::~ScriptReply() {
    if (reply_) webkit_script_message_reply_unref(reply_);
}

// Answers at most once: the pointer is cleared after the first send, so a second call returns at
// the null test, and so does a call on a moved-from object.
void ScriptReply::send(const std::string& text) {
    if (!reply_) return;
    auto value = adopt(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
    webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
}

// --- the view --------------------------------------------------------------------------------------

WebView::WebView(GtkWindow* parent, const WindowSettings& window, const WebViewSetup& setup, MessageHandler on_message)
    : setup_(setup), on_message_(std::move(on_message)) {
    // The folders are created with access for their owner only. An existing folder counts as
    // success, and a failure is reported without stopping construction.
    for (const std::string& dir : {setup.data_dir, setup.cache_dir}) {
        if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
            report_failure("cannot create " + dir, g_strerror(errno));  // WebKit then keeps nothing
    }
    // The folders can only be given when the data manager is created, so this comes before the
    // context that uses it.
    auto data = adopt(webkit_website_data_manager_new("base-data-directory", setup.data_dir.c_str(),
                                                      "base-cache-directory", setup.cache_dir.c_str(), nullptr));
    context_ = adopt(webkit_web_context_new_with_website_data_manager(data.get()));
    if (!context_) throw std::runtime_error("cannot create the web context");
    if (setup.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }
    // The handler gets its own copy of the serving function: the context may outlive this object.
    webkit_web_context_register_uri_scheme(context_.get(), setup.scheme.c_str(), on_scheme_request,
                                           new Serve(setup.serve), [](gpointer p) { delete static_cast<Serve*>(p); });

    // The content manager gets its scripts and message handler before the view exists, so the
    // first document already finds both.
    content_ = adopt(webkit_user_content_manager_new());
    // No test script is known yet, which matches the empty `test_script_`; load_page reads the
    // file later.
    add_document_start_scripts("");
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content_.get(), setup.message_handler_name.c_str(), setup.bridge_world_name.c_str()))
        throw std::runtime_error("cannot register the bridge's message handler");
    // The part after "::" is the signal's detail, so the callback runs only for messages posted to
    // this handler's name.
    const std::string signal = "script-message-with-reply-received::" + setup.message_handler_name;
    g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(on_script_message), this);

    auto settings = adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), setup.console_to_stdout);
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    // Without accelerated compositing WebKit paints layers straight into the view's backing
    // store: far cheaper than compositing them through a software GL.
    if (setup.compositing == Compositing::Software)
        webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // The context, content manager and automation flag are construct-only properties of the view,
    // so they have to be passed here and cannot be set on it later.
    view_ = retain(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", content_.get(), "settings",
        settings.get(), "is-controlled-by-automation", setup.automation ? TRUE : FALSE, nullptr)));
    if (!view_) throw std::runtime_error("webkit_web_view_new failed");
    const GdkRGBA background = colour(window.background_rgba);
    webkit_web_view_set_background_color(view_.get(), &background);

    g_signal_connect(
        view_.get(), "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) -> gboolean {
            // Returning TRUE tells WebKit the signal is dealt with, so its own menu does not open.
            return TRUE;  // the page shows its own menu
        }),
        nullptr);
    // Nothing may zoom the page (keys, wheel, or anything WebKit adds later): hold it at 1.
    g_signal_connect(view_.get(), "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
                         // Setting the zoom raises this signal again. The test ends the recursion:
                         // a change to 1.1 is put back to 1.0, and the second call finds 1.0 and
                         // does nothing.
                         if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
                     }),
                     nullptr);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

    gtk_container_add(GTK_CONTAINER(parent), GTK_WIDGET(view_.get()));
    gtk_widget_show(GTK_WIDGET(view_.get()));
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
}

// Adds the full pair of scripts, bridge world and page world, and removes nothing. Calling it
// again without first clearing the manager would run both scripts twice in every document.
void WebView::add_document_start_scripts(const std::string& test_script) {
    WebKitUserScript* bridge_script = webkit_user_script_new_for_world(
        setup_.bridge_world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, setup_.bridge_world_name.c_str(), nullptr, nullptr);
    // The test script joins the page world's script so that it runs after it. The newline keeps a
    // line comment at the end of the first script from swallowing the start of the second.
    const std::string page_world =
        test_script.empty() ? setup_.page_world_script : setup_.page_world_script + "\n" + test_script;
    WebKitUserScript* page_script =
        webkit_user_script_new(page_world.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // The bridge world's script goes first so it is listening before the page world connects.
    webkit_user_content_manager_add_script(content_.get(), bridge_script);
    webkit_user_content_manager_add_script(content_.get(), page_script);
    // The content manager holds its own references, so the local ones are released.
    webkit_user_script_unref(page_script);
    webkit_user_script_unref(bridge_script);
}

// Brings the injected scripts in line with the test file. With no file from the start, "" equals
// the stored "" and nothing changes; if a file used earlier disappears, the text becomes empty,
// differs from the stored one and the scripts are rebuilt without it.
void WebView::refresh_test_scripts() {
    if (setup_.test_scripts_file.empty()) return;
    gchar* raw = nullptr;
    gsize length = 0;
    std::string text;
    // A missing file is no script.
    if (g_file_get_contents(setup_.test_scripts_file.c_str(), &raw, &length, nullptr)) text.assign(raw, length);
    // `raw` stays null when the read fails, and g_free accepts null.
    g_free(raw);
    if (text == test_script_) return;
    test_script_ = std::move(text);
    // This removes the bridge and page scripts too, which is why both are added again right after.
    webkit_user_content_manager_remove_all_scripts(content_.get());
    add_document_start_scripts(test_script_);
}

// Runs before the members are released, so the objects are still valid here. WebKit may hold
// further references to them and could otherwise call back with a dangling pointer. The menu and
// zoom handlers stay connected, as they use no data.
WebView::~WebView() {
    if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
    if (automation_) g_signal_handlers_disconnect_by_data(automation_.get(), this);
    if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
    if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void WebView::run_in_bridge_world(const std::string& script) {
    if (detached_ || !view_) return;
    // The length is passed explicitly, and with no callback the script's result is discarded.
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()),
                                        setup_.bridge_world_name.c_str(), nullptr, nullptr, nullptr, nullptr);
}

bool WebView::is_app_url(const std::string& uri) const {
    const std::string& origin = setup_.origin;
    return uri == origin || has_prefix(uri, origin + "/") || has_prefix(uri, origin + "?") ||
           has_prefix(uri, origin + "#");
}

// Works once per hand-over: a match clears the stored URL, so a second navigation to the same
// address gets false. The empty test matters because an empty `uri` would otherwise equal the
// cleared state.
bool WebView::take_handed_over(const std::string& uri) {
    if (handed_over_uri_.empty() || handed_over_uri_ != uri) return false;
    handed_over_uri_.clear();
    return true;
}

// Top-level documents of the app origin are handed over in one piece: WebKit parses a large
// document that arrives through a scheme handler in small chunks, and its big inline scripts
// then take far longer to run.
void WebView::load_page(const std::string& url) {
    // Scripts are injected as a document starts, so the test script has to be current before the
    // load begins.
    refresh_test_scripts();
    // The worker uses a copy, since `setup_` goes away with this object, possibly while the page
    // is still being served.
    auto serve = setup_.serve;
    run_off_ui_thread<Response>(
        "loading the page", [serve, url] { return serve(url); },
        [this, alive = lifetime_.watch(), url](Response& response) {
            // The lifetime is tested first because reading `detached_` already needs a living
            // object.
            if (alive.expired() || detached_) return;
            // Recorded before either load call, so that take_handed_over already knows the URL
            // when the navigation it causes is decided.
            handed_over_uri_ = url;
            if (response.status == 200) {
                // g_bytes_new copies the body, so the load does not depend on `response` after
                // this callback.
                GBytesPtr bytes(g_bytes_new(response.body.data(), response.body.size()));
                const std::string type = response.header("Content-Type");
                webkit_web_view_load_bytes(view_.get(), bytes.get(), type.c_str(), "UTF-8", url.c_str());
            } else {
                webkit_web_view_load_uri(view_.get(), url.c_str());  // the scheme handler gives its error answer
            }
        });
}

// `serve_function` is the heap copy registered with the scheme, not a WebView, so requests can
// still be answered after the view object is gone.
void WebView::on_scheme_request(WebKitURISchemeRequest* request, gpointer serve_function) {
    guarded("serving a request", [&] {
        // The job carries its own copy of the serving function and a reference to the request:
        // the view may be gone before a worker finishes.
        auto pending = GObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
        auto shared = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(std::move(pending));
        Serve serve = *static_cast<Serve*>(serve_function);
        const std::string url = webkit_uri_scheme_request_get_uri(request);
        run_off_ui_thread<Response>(
            "serving " + url, [serve, url] { return serve(url); },
            [shared](Response& response) { finish_scheme_request(shared->get(), response); });
    });
}

gboolean WebView::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    return guarded("bridge message", TRUE, [&] {
        if (!jsc_value_is_string(value)) return TRUE;  // not ours: dropped
        GCharPtr text(jsc_value_to_string(value));
        // ScriptReply takes its own references to the reply and its context, so the handler may
        // keep it and answer after this callback has returned. A failed conversion to text arrives
        // as an empty message.
        self_of(data)->on_message_(text ? text.get() : "", ScriptReply(reply, jsc_value_get_context(value)));
        return TRUE;
    });
}

// The driver's session asks for a browsing context; the host has one window and one view, made
// for automation from the start, and hands over that one. Later asks (new windows) are refused.
void WebView::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    guarded("automation session", [&] {
        auto* self = self_of(data);
        // The session is kept so that the destructor can disconnect the handler connected below.
        self->automation_ = retain(session);
        auto info = webkit_application_info_new();
        webkit_application_info_set_name(info, "quillmor");
        webkit_application_info_set_version(info, 0, 1, 0);
        webkit_automation_session_set_application_info(session, info);
        // The session keeps its own reference to the info, so the local one is released.
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
    });
}

WebKitWebView* WebView::on_automation_view(WebKitAutomationSession*, gpointer data) {
    return guarded("automation browsing context", static_cast<WebKitWebView*>(nullptr), [&]() -> WebKitWebView* {
        auto* self = self_of(data);
        // The flag is never reset, so a later request gets null even if the first browsing context
        // has been closed.
        if (self->automation_view_given_) return nullptr;
        self->automation_view_given_ = true;
        return self->view_.get();
    });
}

// Reloads the start page, not the address that was open when the process ended. Going by the
// reported text, the first three endings within a minute each reload and the fourth shows the stop
// page.
void WebView::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    guarded("web process ended", [&] {
        auto* self = self_of(data);
        const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                               : "was ended";
        // Tested before the limit is asked, so a process that ends after the window has gone
        // neither reloads nor reports anything.
        if (self->detached_) return;
        if (!self->reloads_.allow(ReloadLimit::Clock::now())) {
            report(std::string("the web process ") + why + " again; not reloading (3 reloads within a minute already)");
            self->show_crash_page();
            return;
        }
        report(std::string("the web process ") + why + "; reloading the page");
        self->load_page(self->setup_.start_url);
    });
}

// The text is built in, so showing it needs neither the serving function nor a worker. Its address
// lies under the app origin and is recorded like one from load_page, so is_app_url and
// take_handed_over both accept it.
void WebView::show_crash_page() {
    const std::string uri = setup_.origin + "/stopped.html";
    handed_over_uri_ = uri;
    webkit_web_view_load_html(view_.get(), kCrashPage, uri.c_str());
}

}  // namespace quillmor::platform::gtk
