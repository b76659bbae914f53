#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmor {

// One file of the page's build folder, held as a single Brotli stream.
struct StoreEntry {
    std::string_view key;                      // "/" + path relative to the build folder
    std::span<const std::uint8_t> compressed;  // Brotli stream, 22-bit window
};

// Read-only table of compressed files. Every lookup decodes anew into a buffer of its own, so
// any number of threads may look up at once and nothing decoded outlives the caller's buffer.
class PageStore {
public:
    PageStore() = default;
    explicit PageStore(std::vector<StoreEntry> entries) : entries_(std::move(entries)) {}

    // The decoded bytes of the entry with exactly this key; nothing when the key is absent or
    // when its stream does not decode.
    std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const;

    const std::vector<StoreEntry>& entries() const { return entries_; }

private:
    std::vector<StoreEntry> entries_;
};

// Decodes one whole Brotli stream; nothing on a corrupt or truncated stream.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed);

// The store linked into this executable by the build's packer.
const PageStore& embedded_page_store();

}  // namespace quillmor
