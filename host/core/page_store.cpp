#include "page_store.hpp"

#include <brotli/decode.h>

#include <memory>

namespace quillmor {

namespace {
constexpr std::size_t kWorkingBuffer = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};
}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) return std::nullopt;

    std::vector<std::uint8_t> out;
    // The page compresses to a little over half its size: start at the compressed size and grow.
    out.reserve(compressed.size());

    const std::uint8_t* next_in = compressed.data();
    std::size_t avail_in = compressed.size();
    std::uint8_t chunk[kWorkingBuffer];
    for (;;) {
        std::uint8_t* next_out = chunk;
        std::size_t avail_out = sizeof chunk;
        BrotliDecoderResult result =
            BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.insert(out.end(), chunk, next_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Trailing bytes after a complete stream mean the entry is not one clean stream.
                if (avail_in != 0) return std::nullopt;
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated: all input was already given
            case BROTLI_DECODER_RESULT_ERROR:
            default: return std::nullopt;
        }
    }
}

std::optional<std::vector<std::uint8_t>> PageStore::lookup(std::string_view key) const {
    for (const StoreEntry& entry : entries_) {
        if (entry.key == key) return brotli_decode(entry.compressed);
    }
    return std::nullopt;
}

}  // namespace quillmor
