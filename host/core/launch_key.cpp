/*
 * Draws 16 bytes from the kernel's random source and returns them as Z85 text, 20 characters long.
 */
#include "launch_key.hpp"

#include <sys/random.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "z85.hpp"

namespace quillmor {

std::string draw_launch_key() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A signal may interrupt the call, and it may return fewer bytes than asked; the loop
            // continues from `filled`.
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("cannot read the system's random source: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return z85_encode(bytes);
}

}  // namespace quillmor
