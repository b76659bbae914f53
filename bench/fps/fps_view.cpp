// A plain WebKitGTK view for the frame-rate benchmark, set up like the host's (JavaScript on,
// WebGL on by default, black background, one undecorated 1600 × 900 window) that loads a page
// and adds a probe script at document start. Page console messages go to stdout. A file: URL's
// document is read here and handed over in one piece, as the host hands over its page (a
// document loaded from the file arrives in chunks, and the engine parses it differently).
//
//   fps_view URL PROBE_FILE [default|never]
//
// "never" asks for the non-accelerated compositing path (hardware acceleration policy NEVER);
// "default" leaves WebKit's own choice.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: fps_view URL PROBE_FILE [default|never]\n");
        return 2;
    }
    gchar* raw = nullptr;
    GError* error = nullptr;
    if (!g_file_get_contents(argv[2], &raw, nullptr, &error)) {
        std::fprintf(stderr, "fps_view: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    std::unique_ptr<gchar, GFreeDeleter> probe(raw);
    const bool never = argc > 3 && std::string_view(argv[3]) == "never";

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(probe.get(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_webgl(settings, TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
    if (never) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "fps_view");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1600, 900);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings",
                                              settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    GdkRGBA black{0, 0, 0, 1};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &black);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    const std::string_view url = argv[1];
    gchar* path = url.starts_with("file:") ? g_filename_from_uri(argv[1], nullptr, nullptr) : nullptr;
    gchar* page = nullptr;
    gsize length = 0;
    if (path && g_file_get_contents(path, &page, &length, nullptr)) {
        GBytes* bytes = g_bytes_new_take(page, length);
        webkit_web_view_load_bytes(WEBKIT_WEB_VIEW(view), bytes, "text/html", "UTF-8", argv[1]);
        g_bytes_unref(bytes);
    } else {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    }
    g_free(path);
    gtk_main();
    return 0;
}
