// Test-only page store with an entry whose key lacks its leading slash: the host must refuse to
// build its configuration from it (one line on stderr, exit code 101).
#include <cstdint>

#include "page_store.hpp"

namespace quillmor {
const PageStore& embedded_page_store() {
    static const std::uint8_t stream[] = {0x3b};  // an empty Brotli stream
    static const PageStore store({{"index.html", stream}});
    return store;
}
}  // namespace quillmor
