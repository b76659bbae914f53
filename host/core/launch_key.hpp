#pragma once
#include <string>

namespace quillmor {

// Draws the per-run bridge key: 16 bytes from the kernel's random source in Z85 (20 characters).
// Throws std::runtime_error when the random source cannot be read.
std::string draw_launch_key();

}  // namespace quillmor
