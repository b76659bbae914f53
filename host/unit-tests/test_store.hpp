/*
 * Gathers keys and Brotli-compressed bodies through chained calls and builds a PageStore from them
 * on request. add() compresses its text and hands over to add_raw(), which keeps bytes as given;
 * store() pairs the two containers by index, in the order added.
 */
#pragma once
#include <brotli/encode.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "page_store.hpp"

// Builds small stores through the same PageStore the executable uses; the compressed bytes live
// as long as the fixture.
class TestStore {
public:
    TestStore& add(std::string key, const std::string& content) { return add_raw(std::move(key), compress(content)); }
    TestStore& add_raw(std::string key, std::vector<std::uint8_t> compressed) {
        keys_.push_back(std::move(key));
        blobs_.push_back(std::move(compressed));
        return *this;
    }
    quillmor::PageStore store() const {
        std::vector<quillmor::StoreEntry> entries;
        for (std::size_t i = 0; i < keys_.size(); ++i) entries.push_back({keys_[i], blobs_[i]});
        return quillmor::PageStore(std::move(entries));
    }
    static std::vector<std::uint8_t> compress(const std::string& content) {
        std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
        // Goes in as the buffer's capacity and comes back as the bytes written, so the resize
        // drops the unused tail.
        std::size_t size = out.size();
        BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, content.size(),
                              reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data());
        out.resize(size);
        return out;
    }

private:
    // A deque's push_back leaves existing elements in place, so references to them survive later
    // add() calls.
    std::deque<std::string> keys_;
    std::deque<std::vector<std::uint8_t>> blobs_;
};
