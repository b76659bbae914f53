// GTK 3 + WebKitGTK 4.1 backend of the host's platform layer: the display, the event loop and
// dialogs. The window and what is inside it are in host_window.cpp and the files it names.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <stdexcept>
#include <string>

#include "platform/gtk/callbacks.hpp"
#include "platform/gtk/glib_handles.hpp"
#include "platform/gtk/gpu_probe.hpp"
#include "platform/gtk/host_window.hpp"
#include "platform/platform.hpp"

namespace quillmor::platform {

namespace {

using gtk::GErrorHolder;
using gtk::HostWindow;

class GtkPlatform final : public Platform {
public:
    std::string os_name() const override { return "linux"; }

    // Has to succeed before windows or dialogs are made; on failure it throws with GLib's message
    // and, where it applies, a hint about the environment.
    void init() override {
        GErrorHolder error;
        // Unlike gtk_init(), which ends the process when no display opens, this call returns FALSE
        // and lets the failure be reported.
        if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, error.out())) {
            std::string message = "cannot open the display";
            if (error) message += ": " + error.message();
            const char* display = g_getenv("DISPLAY");
            const char* wayland = g_getenv("WAYLAND_DISPLAY");
            // A variable that is set but empty counts as not set.
            if (!(display && *display) && !(wayland && *wayland))
                message += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            throw std::runtime_error(message);
        }
        initialised_ = true;
    }

    CompositingFacts compositing_facts() override { return gtk::probe_gpu(); }

    std::unique_ptr<Window> create_window(const WindowSettings& settings,
                                          std::span<const std::uint8_t> icon_png) override {
        return std::make_unique<HostWindow>(settings, icon_png);
    }

    // The window must be one that create_window() made, as the cast to HostWindow is not checked.
    void run(Window& window) override {
        auto& host = static_cast<HostWindow&>(window);
        // Closing the window the normal way lets the web view finish writing what the page stored.
        auto on_signal = [](gpointer data) -> gboolean {
            gtk::guarded("closing on a signal", [data] { static_cast<HostWindow*>(data)->close(); });
            // The source stays installed, so a second signal asks for the close again instead of
            // killing the process by default.
            return G_SOURCE_CONTINUE;
        };
        // Being local, both sources are removed when run() returns, so no later signal can reach
        // the host pointer they were given.
        gtk::SourceId sigint, sigterm;
        sigint.reset(g_unix_signal_add(SIGINT, on_signal, &host));
        sigterm.reset(g_unix_signal_add(SIGTERM, on_signal, &host));
        if (!host.destroyed()) gtk_main();
    }

    void show_error(const std::string& title, const std::string& message) override {
        // Before GTK has started no dialog can be shown, so an error from a failed init() is not
        // displayed here.
        if (!initialised_) return;
        // The message is passed as an argument to "%s" so that percent signs in it are not read as
        // format directives.
        GtkWidget* dialog =
            gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }

    std::string user_data_dir() const override { return g_get_user_data_dir(); }
    std::string user_cache_dir() const override { return g_get_user_cache_dir(); }

private:
    bool initialised_ = false;
};

}  // namespace

std::unique_ptr<Platform> create_platform() { return std::make_unique<GtkPlatform>(); }

}  // namespace quillmor::platform
