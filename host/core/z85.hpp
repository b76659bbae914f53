#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace quillmor {

// ZeroMQ's Z85: every four bytes (big-endian) become five characters.
// The input length must be a multiple of four; throws std::invalid_argument otherwise.
std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace quillmor
