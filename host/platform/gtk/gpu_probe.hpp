#pragma once
#include "compositing.hpp"

namespace quillmor::platform::gtk {

// Reads the environment, /dev/dri and the open display; the GL renderer is only asked when
// choose_compositing needs it. Call after the display is open.
CompositingFacts probe_gpu();

}  // namespace quillmor::platform::gtk
