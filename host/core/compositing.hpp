#pragma once
// How the web view composites its layers. On a machine whose GL is a software rasteriser, WebKit's
// accelerated compositing renders every layer through that rasteriser and is several times slower
// than painting without it; on a real GPU acceleration is the faster path.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmor {

enum class Compositing { Accelerated, Software };

struct CompositingChoice {
    Compositing mode = Compositing::Accelerated;
    std::string reason;  // why, for the start-up line
};

// What the host can find out about the machine cheaply. `renderer` is asked only when the cheap
// facts cannot decide, since it loads the GL driver.
struct CompositingFacts {
    std::string_view option;                       // from the command line: "", "gpu" or "software"
    const char* env = nullptr;                     // QUILLMOR_COMPOSITING: "gpu", "software", "auto" or unset
    const char* libgl_always_software = nullptr;   // Mesa's own switch
    std::vector<std::string> render_node_drivers;  // kernel driver of each /dev/dri/renderD*
    bool x11 = false;                              // the display is an X server ...
    bool x11_dri3 = false;                         // ... that can take GPU buffers from clients
    std::function<std::string()> renderer;         // the GL renderer string, "" when there is no GL
};

CompositingChoice choose_compositing(const CompositingFacts& facts);

// "gpu" / "software" from a command-line argument, or "" when the argument is not a compositing
// switch.
std::string_view compositing_option(std::string_view argument);

// The start-up line: "compositing: software (no GPU render node in /dev/dri)".
std::string describe(const CompositingChoice& choice);

}  // namespace quillmor
