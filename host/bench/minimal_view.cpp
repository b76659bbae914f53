// Baseline for the start-up benchmark: the least a WebKitGTK program does to show the same page —
// one window, one web view, the page's bytes decoded from the same store and handed over with
// load_bytes — with the same start-up probe. With "scheme" as second argument it serves the page
// through a scheme handler instead, to show what handing it over in one piece saves.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/probe.hpp"
#include "page_store.hpp"

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    auto page = quillmor::embedded_page_store().lookup("/index.html");
    if (!page) {
        std::fprintf(stderr, "minimal_view: the page does not decode\n");
        return 1;
    }
    const char* data_dir = argc > 1 ? argv[1] : "/tmp/quillmor-minimal-view";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir, nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    const bool through_scheme = argc > 2 && std::string_view(argv[2]) == "scheme";
    webkit_web_context_register_uri_scheme(
        context, "quillmor",
        [](WebKitURISchemeRequest* request, gpointer) {
            auto bytes = quillmor::embedded_page_store().lookup("/index.html");
            auto* copy = new std::vector<std::uint8_t>(std::move(*bytes));
            GBytes* body = g_bytes_new_with_free_func(
                copy->data(), copy->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                copy);
            GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
            webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(body)), "text/html");
            g_object_unref(stream);
            g_bytes_unref(body);
        },
        nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* probe = webkit_user_script_new(kStartupProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1600, 900);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    if (through_scheme) {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "quillmor://app/index.html");
    } else {
        GBytes* bytes = g_bytes_new(page->data(), page->size());
        webkit_web_view_load_bytes(WEBKIT_WEB_VIEW(view), bytes, "text/html", "UTF-8", "quillmor://app/index.html");
        g_bytes_unref(bytes);
    }
    gtk_main();
    return 0;
}
