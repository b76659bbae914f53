// Cheap facts about the machine's GPU, for choosing how the web view composites.
#include <EGL/egl.h>
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "platform/gtk/gpu_probe.hpp"

namespace quillmor::platform::gtk {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// Gives one entry per render node, so an empty list means that no node was found or /dev/dri could
// not be opened. A node whose driver link cannot be read still counts, as "unknown".
std::vector<std::string> render_node_drivers() {
    std::vector<std::string> drivers;
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return drivers;
    while (const char* name = g_dir_read_name(dir)) {
        if (std::strncmp(name, "renderD", 7) != 0) continue;
        // For renderD128 this is /sys/class/drm/renderD128/device/driver, a link whose last path
        // part is the driver's name, such as i915.
        const std::string link = std::string("/sys/class/drm/") + name + "/device/driver";
        gchar* target = g_file_read_link(link.c_str(), nullptr);
        gchar* driver = target ? g_path_get_basename(target) : nullptr;
        drivers.emplace_back(driver ? driver : "unknown");
        g_free(driver);
        g_free(target);
    }
    g_dir_close(dir);
    return drivers;
}

// The renderer string of an OpenGL ES context on the display, without a window (surfaceless).
std::string egl_renderer(EGLNativeDisplayType native) {
    // Each failure from here on ends in an empty string, so the caller cannot tell a missing
    // display from a refused context.
    EGLDisplay display = eglGetDisplay(native);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return "";
    std::string renderer;
    const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    const EGLint context_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(display, config_attribs, &config, 1, &count) && count > 0) {
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
        if (context != EGL_NO_CONTEXT) {
            // Binding without surfaces depends on the EGL driver supporting it; where it is
            // refused, renderer stays empty and the context is still destroyed below.
            if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                using GetString = const unsigned char* (*)(unsigned);
                auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
                const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
                // The text belongs to GL, so it is copied while the context is still current.
                if (text) renderer = reinterpret_cast<const char*>(text);
                // The context is released before it is destroyed, as EGL puts off destroying one
                // that is still current.
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroyContext(display, context);
        }
    }
    eglTerminate(display);
    return renderer;
}

}  // namespace

CompositingFacts probe_gpu() {
    CompositingFacts facts;
    facts.env = g_getenv("QUILLMOR_COMPOSITING");
    facts.libgl_always_software = g_getenv("LIBGL_ALWAYS_SOFTWARE");
    facts.render_node_drivers = render_node_drivers();
    GdkDisplay* display = gdk_display_get_default();
    // Stays the default when GDK has no display open or uses a backend other than the two below.
    EGLNativeDisplayType native = EGL_DEFAULT_DISPLAY;
#ifdef GDK_WINDOWING_X11
    if (display && GDK_IS_X11_DISPLAY(display)) {
        Display* x = gdk_x11_display_get_xdisplay(display);
        facts.x11 = true;
        // Only worth a round trip when there is a GPU to speak of.
        int opcode = 0, event = 0, error = 0;
        facts.x11_dri3 = !facts.render_node_drivers.empty() && XQueryExtension(x, "DRI3", &opcode, &event, &error);
        native = reinterpret_cast<EGLNativeDisplayType>(x);
    }
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (display && GDK_IS_WAYLAND_DISPLAY(display))
        native = reinterpret_cast<EGLNativeDisplayType>(gdk_wayland_display_get_wl_display(display));
#endif
    // Creating a GL context is costly, so it is put off until renderer is called. The native
    // display is captured as a plain handle and has to be open still at that moment.
    facts.renderer = [native] { return egl_renderer(native); };
    return facts;
}

}  // namespace quillmor::platform::gtk
