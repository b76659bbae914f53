#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_store.hpp"

namespace quillmor {

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
    std::vector<std::uint8_t> body;

    std::string header(std::string_view name) const;  // empty when absent
};

// The request's path as the store sees it: cut at "?"/"#", origin removed, one trailing "/"
// removed, percent-decoded as UTF-8 (bad sequences become U+FFFD), "index.html" for the root,
// otherwise without its leading "/".
std::string request_path(std::string_view url, std::string_view origin);

// "/" + path with "/" and "\" both separating, empty and "." segments dropped, no trailing "/".
std::string store_key(std::string_view path);

// What the store gives for a request URL of the app-private origin.
Response serve_request(const PageStore& store, std::string_view url, std::string_view origin);

// Content type by the bytes' signature first, then by the path's extension.
std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view path);

// Percent-decoding followed by lossy UTF-8 validation.
std::string percent_decode_lossy(std::string_view text);

}  // namespace quillmor
