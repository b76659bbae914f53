/*
 * Checks how a compositing mode is chosen from gathered facts about the machine, and how that
 * choice is put into words. The main test walks a table: each row is copied into a
 * CompositingFacts, choose_compositing decides, and the mode, the reason and whether the renderer
 * callback ran are compared. Nothing here touches a display or a GL driver, since the facts are
 * plain values and the one costly question is a lambda. The second test covers the command line
 * switches and the start-up line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compositing.hpp"

using namespace quillmor;

namespace {

struct Case {
    const char* what;
    std::string_view option;
    // Null stands for an unset variable, both here and in libgl_software; "auto" is a set value
    // that must decide the same way.
    const char* env;
    const char* libgl_software;
    std::vector<std::string> drivers;
    bool x11, dri3;
    // An empty string differs from null: the callback is then expected to run and to report that
    // GL gave no renderer.
    const char* renderer;  // nullptr: must not be asked
    Compositing expected;
    // Only a fragment of the reason is matched, so its wording may change around the driver name,
    // switch or variable that decided.
    const char* reason_part;
};

}  // namespace

TEST(Compositing, ChoosesSoftwareWhereGlIsSoftwareAndKeepsTheGpuElsewhere) {
    using enum Compositing;
    // The rows also fix precedence. "gpu" as the switch beats "software" in the environment, and
    // either one beats the detected facts: i915 with DRI3 still ends in software when the switch
    // says so. Upper case "GPU" in the environment counts as "gpu". With vgem and nouveau together
    // the real GPU decides, without asking GL.
    const Case cases[] = {
        {"Xvfb without /dev/dri", "", nullptr, nullptr, {}, true, false, nullptr, Software, "no GPU render node"},
        {"Wayland on an Intel GPU", "", nullptr, nullptr, {"i915"}, false, false, nullptr, Accelerated, "i915"},
        {"X.org on an AMD GPU", "", nullptr, nullptr, {"amdgpu"}, true, true, nullptr, Accelerated, "amdgpu"},
        {"Xvfb on a machine with a GPU", "", nullptr, nullptr, {"amdgpu"}, true, false, nullptr, Software, "DRI3"},
        {"Mesa told to render in software",
         "",
         nullptr,
         "1",
         {"i915"},
         false,
         false,
         nullptr,
         Software,
         "LIBGL_ALWAYS_SOFTWARE"},
        {"LIBGL_ALWAYS_SOFTWARE=0 means no", "", nullptr, "0", {"i915"}, false, false, nullptr, Accelerated, "i915"},
        {"only a virtual GEM node", "", nullptr, nullptr, {"vgem"}, false, false, nullptr, Software, "vgem"},
        {"virtio GPU without 3D",
         "",
         nullptr,
         nullptr,
         {"virtio_gpu"},
         false,
         false,
         "llvmpipe (LLVM 15.0.6, 256 bits)",
         Software,
         "llvmpipe"},
        {"virtio GPU with virgl",
         "",
         nullptr,
         nullptr,
         {"virtio_gpu"},
         false,
         false,
         "virgl (AMD Radeon)",
         Accelerated,
         "virgl"},
        {"a render node GL cannot open",
         "",
         nullptr,
         nullptr,
         {"vmwgfx"},
         false,
         false,
         "",
         Software,
         "no GL renderer"},
        {"a GPU beside a virtual node",
         "",
         nullptr,
         nullptr,
         {"vgem", "nouveau"},
         false,
         false,
         nullptr,
         Accelerated,
         "nouveau"},
        {"switch forces software on a GPU",
         "software",
         nullptr,
         nullptr,
         {"i915"},
         true,
         true,
         nullptr,
         Software,
         "--software-compositing"},
        {"switch forces the GPU on Xvfb",
         "gpu",
         "software",
         nullptr,
         {},
         true,
         false,
         nullptr,
         Accelerated,
         "--gpu-compositing"},
        {"environment forces software",
         "",
         "software",
         nullptr,
         {"i915"},
         false,
         false,
         nullptr,
         Software,
         "QUILLMOR_COMPOSITING=software"},
        {"environment forces the GPU",
         "",
         "GPU",
         nullptr,
         {},
         true,
         false,
         nullptr,
         Accelerated,
         "QUILLMOR_COMPOSITING=gpu"},
        {"environment auto decides as unset", "", "auto", nullptr, {}, true, false, nullptr, Software, "no GPU"},
        {"a misspelt value is named and ignored",
         "",
         "fast",
         nullptr,
         {},
         true,
         false,
         nullptr,
         Software,
         "neither gpu, software nor auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompositingFacts facts;
        facts.option = c.option;
        facts.env = c.env;
        facts.libgl_always_software = c.libgl_software;
        facts.render_node_drivers = c.drivers;
        facts.x11 = c.x11;
        facts.x11_dri3 = c.dri3;
        bool asked = false;
        // Captures by reference, which holds because facts, asked and c all live until the end of
        // the same loop pass. The filler text is returned only in rows where the call itself
        // already fails the last check.
        facts.renderer = [&] {
            asked = true;
            return std::string(c.renderer ? c.renderer : "should not be asked");
        };
        const CompositingChoice choice = choose_compositing(facts);
        EXPECT_EQ(choice.mode, c.expected);
        EXPECT_NE(choice.reason.find(c.reason_part), std::string::npos) << choice.reason;
        EXPECT_EQ(asked, c.renderer != nullptr) << "the GL driver is loaded only when the cheap facts cannot decide";
    }
}

TEST(Compositing, SwitchesAndStartUpLine) {
    EXPECT_EQ(compositing_option("--gpu-compositing"), "gpu");
    EXPECT_EQ(compositing_option("--software-compositing"), "software");
    // An unknown switch gives an empty option, the same value the table uses for no switch, so a
    // shortened spelling forces nothing.
    EXPECT_EQ(compositing_option("--software"), "");
    EXPECT_EQ(describe({Compositing::Software, "no GPU render node in /dev/dri"}),
              "compositing: software (no GPU render node in /dev/dri)");
    // The mode is printed as "gpu", the word the switch and the environment use, not as the
    // enumerator's name.
    EXPECT_EQ(describe({Compositing::Accelerated, "GPU render node (i915)"}),
              "compositing: gpu (GPU render node (i915))");
}
