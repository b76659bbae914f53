/*
 * Decides whether the web view composites on the GPU or in software, and says why.
 * choose_compositing is a chain of early returns: the command line beats the environment variable,
 * which beats Mesa's switch, which beats what is known of the display and the render nodes. The GL
 * renderer is asked last, when nothing before it has settled the matter. The function reads only
 * the facts it is given, and describe turns its choice into one line.
 */
#include "compositing.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillmor {

namespace {

constexpr std::string_view kEnv = "QUILLMOR_COMPOSITING";

// Kernel drivers whose render node is a real GPU, and those that render on the CPU.
constexpr std::array<std::string_view, 14> kGpuDrivers = {"i915",   "xe",         "amdgpu",  "radeon",   "nouveau",
                                                          "nvidia", "nvidia-drm", "msm",     "panfrost", "lima",
                                                          "v3d",    "vc4",        "etnaviv", "asahi"};
constexpr std::array<std::string_view, 2> kCpuDrivers = {"vgem", "vkms"};
constexpr std::array<std::string_view, 3> kSoftwareRenderers = {"llvmpipe", "softpipe", "swrast"};

// Matches whole names exactly, case included, which is why both "nvidia" and "nvidia-drm" are
// listed.
template <std::size_t N>
bool in(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

CompositingChoice software(std::string reason) { return {Compositing::Software, std::move(reason)}; }
CompositingChoice accelerated(std::string reason) { return {Compositing::Accelerated, std::move(reason)}; }

}  // namespace

std::string_view compositing_option(std::string_view argument) {
    if (argument == "--gpu-compositing") return "gpu";
    if (argument == "--software-compositing") return "software";
    return "";
}

CompositingChoice choose_compositing(const CompositingFacts& facts) {
    if (facts.option == "gpu") return accelerated("forced by --gpu-compositing");
    if (facts.option == "software") return software("forced by --software-compositing");

    // An unrecognised setting does not stop the decision; the note is appended to whichever reason
    // is reached below.
    std::string note;
    // An empty variable counts as unset and leaves no note.
    if (facts.env && *facts.env) {
        const std::string env = lower(facts.env);
        if (env == "gpu") return accelerated("forced by " + std::string(kEnv) + "=gpu");
        if (env == "software") return software("forced by " + std::string(kEnv) + "=software");
        if (env != "auto") note = "; " + std::string(kEnv) + " is neither gpu, software nor auto";
    }

    if (facts.libgl_always_software && *facts.libgl_always_software &&
        std::string_view(facts.libgl_always_software) != "0")
        return software("LIBGL_ALWAYS_SOFTWARE is set" + note);
    // Must come before front() and std::all_of below: front() needs an element, and all_of is true
    // for an empty list.
    if (facts.render_node_drivers.empty()) return software("no GPU render node in /dev/dri" + note);
    if (facts.x11 && !facts.x11_dri3) return software("the X server takes no GPU buffers (no DRI3)" + note);

    const std::string& driver = facts.render_node_drivers.front();
    // One known GPU among the nodes is enough: {"vgem", "i915"} is accelerated because of i915.
    for (const std::string& d : facts.render_node_drivers)
        if (in(kGpuDrivers, d)) return accelerated("GPU render node (" + d + ")" + note);
    if (std::all_of(facts.render_node_drivers.begin(), facts.render_node_drivers.end(),
                    [](const std::string& d) { return in(kCpuDrivers, d); }))
        return software("the only render node is " + driver + ", which renders on the CPU" + note);

    // A virtual GPU (virtio, vmwgfx, ...) may or may not render in hardware: ask GL itself.
    const std::string renderer = facts.renderer ? facts.renderer() : std::string();
    // A missing `renderer` function ends here too, as an empty string, since calling an empty
    // std::function would throw.
    if (renderer.empty()) return software("no GL renderer answers on render node " + driver + note);
    const std::string name = lower(renderer);
    // Searches for a substring, because renderer strings carry more than the name: "llvmpipe
    // (LLVM, 256 bits)" still matches llvmpipe.
    for (std::string_view soft : kSoftwareRenderers)
        if (name.find(soft) != std::string::npos) return software("GL renders in software (" + renderer + ")" + note);
    return accelerated("GL renderer " + renderer + note);
}

std::string describe(const CompositingChoice& choice) {
    return std::string("compositing: ") + (choice.mode == Compositing::Software ? "software" : "gpu") + " (" +
           choice.reason + ")";
}

}  // namespace quillmor
