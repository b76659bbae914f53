/*
 * Gives typed access to files linked into the executable. The macro declares a start and an end
 * symbol for each asset, and the accessors build views from that pair without copying, so the
 * views stay valid for the whole run.
 */
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

// Files linked into the executable at build time (see host/CMakeLists.txt: quillmor_embed).
#define QUILLMOR_ASSET(sym)                      \
    extern "C" const std::uint8_t sym##_start[]; \
    extern "C" const std::uint8_t sym##_end[];

QUILLMOR_ASSET(quillmor_asset_page_world_js)
QUILLMOR_ASSET(quillmor_asset_bridge_world_js)
QUILLMOR_ASSET(quillmor_asset_icon_32_png)

namespace quillmor::assets {

// The length comes from the two addresses, so no terminating zero is needed.
inline std::string_view text(const std::uint8_t* start, const std::uint8_t* end) {
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start)};
}
inline std::string_view page_world_js() {
    return text(quillmor_asset_page_world_js_start, quillmor_asset_page_world_js_end);
}
inline std::string_view bridge_world_js() {
    return text(quillmor_asset_bridge_world_js_start, quillmor_asset_bridge_world_js_end);
}
inline std::span<const std::uint8_t> window_icon_png() {
    return {quillmor_asset_icon_32_png_start, quillmor_asset_icon_32_png_end};
}

}  // namespace quillmor::assets
