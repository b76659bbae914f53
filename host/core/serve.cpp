/*
 * Answers a request URL from the page store. serve_request reduces the URL to a decoded path with
 * request_path, turns that into four candidate keys with store_key, and takes the first whose
 * lookup yields bytes. The content type comes from those bytes where a signature or opening tag is
 * recognised, otherwise from the extension of the requested path. Percent-decoding runs after the
 * query is cut but before the path is split, so an escaped "?" stays in the path while an escaped
 * "/" still separates segments.
 */
#include "serve.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace quillmor {

// The sizes are compared first because std::equal reads as many characters of the name as the key
// has. The first match wins, and an absent header looks the same as one with an empty value.
std::string Response::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    }
    return {};
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Replaces every ill-formed UTF-8 subsequence by U+FFFD, one per maximal subpart (the same
// result browsers and most standard libraries give).
std::string utf8_lossy(std::string_view in) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    while (i < in.size()) {
        unsigned char c = byte(i);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        std::size_t need = 0;
        // Bounds for the first continuation byte only; the narrower ones below keep out overlong
        // forms (after E0 and F0), surrogates (after ED) and values above U+10FFFF (after F4).
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t got = 0;
        while (got < need && j < in.size()) {
            unsigned char cc = byte(j);
            unsigned char low = got == 0 ? lo : 0x80, high = got == 0 ? hi : 0xBF;
            if (cc < low || cc > high) break;
            ++j;
            ++got;
        }
        if (got == need) {
            out.append(in.substr(i, j - i));
        } else {
            out += kReplacement;
        }
        // The byte that broke a sequence is not consumed but read again as a possible start: E2 82
        // 41 gives one U+FFFD and then "A".
        i = j;
    }
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F may
    // be, hence the cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view magic) {
    if (bytes.size() < at + magic.size()) return false;
    return std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// Markup is recognised by its opening tag after optional BOM and whitespace.
const char* sniff_markup(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    if (starts_with_bytes(bytes, 0, "\xEF\xBB\xBF")) i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\f'))
        ++i;
    if (i >= bytes.size() || bytes[i] != '<') return nullptr;
    // Sixteen bytes cover the longest tag, "<!doctype html" at 14, plus the byte that must follow
    // it, so a head as short as its tag means the input ended there.
    std::size_t avail = std::min<std::size_t>(bytes.size() - i, 16);
    std::string head = lower(std::string_view(reinterpret_cast<const char*>(bytes.data() + i), avail));
    if (head.starts_with("<?xml")) return "application/xml";
    static constexpr std::array<std::string_view, 16> kHtmlTags = {
        "<!doctype html", "<html",  "<head", "<body",  "<script", "<iframe", "<h1", "<div",
        "<font",          "<table", "<a",    "<style", "<title",  "<b",      "<br", "<p"};
    for (std::string_view tag : kHtmlTags) {
        if (!head.starts_with(tag)) continue;
        // The tag must end here: "<a" must not match "<article" or "<abbr".
        if (head.size() == tag.size()) return "text/html";
        char next = head[tag.size()];
        if (next == ' ' || next == '>' || next == '\t' || next == '\n' || next == '\r' || next == '\f')
            return "text/html";
    }
    if (head.starts_with("<!--")) return "text/html";
    return nullptr;
}

const char* sniff_signature(std::span<const std::uint8_t> bytes) {
    struct Magic {
        std::size_t at;
        std::string_view bytes;
        const char* type;
    };
    using namespace std::string_view_literals;
    // The first match wins, so "ftypavif" must stand before the plain "ftyp" that would call it
    // video/mp4. The sv suffix keeps zero bytes inside a signature, where a plain C string would
    // end. The wasm entry is split in two because "\x00a" would read as a single hex escape.
    static const Magic kMagic[] = {
        {0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
        {0, "\xFF\xD8\xFF"sv, "image/jpeg"},
        {0, "GIF87a"sv, "image/gif"},
        {0, "GIF89a"sv, "image/gif"},
        {8, "WEBP"sv, "image/webp"},
        {0, "BM"sv, "image/bmp"},
        {0, "\x00\x00\x01\x00"sv, "image/x-icon"},
        {4, "ftypavif"sv, "image/avif"},
        {8, "WAVE"sv, "audio/wav"},
        {0, "ID3"sv, "audio/mpeg"},
        {0, "OggS"sv, "audio/ogg"},
        {0, "fLaC"sv, "audio/flac"},
        {4, "ftyp"sv, "video/mp4"},
        {0, "\x1A\x45\xDF\xA3"sv, "video/webm"},
        {0, "wOFF"sv, "font/woff"},
        {0, "wOF2"sv, "font/woff2"},
        {0, "OTTO"sv, "font/otf"},
        {0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
        {0, "PK\x03\x04"sv, "application/zip"},
        {0, "\x1F\x8B\x08"sv, "application/gzip"},
        {0, "%PDF-"sv, "application/pdf"},
        {0,
         "\x00"
         "asm"sv,
         "application/wasm"},
    };
    for (const Magic& m : kMagic) {
        if (!starts_with_bytes(bytes, m.at, m.bytes)) continue;
        // RIFF containers name their kind at offset 8.
        if ((m.at == 8) && !starts_with_bytes(bytes, 0, "RIFF")) continue;
        return m.type;
    }
    // MPEG audio frames without a tag: a frame sync of 11 set bits.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) return "audio/mpeg";
    return sniff_markup(bytes);
}

const char* type_by_extension(std::string_view path) {
    // Only the last segment is searched, so the dot in "v1.2/readme" is not taken for the start of
    // an extension.
    std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext = lower(name.substr(dot + 1));
    static const std::pair<std::string_view, const char*> kTypes[] = {
        {"html", "text/html"},        {"htm", "text/html"},         {"js", "text/javascript"},
        {"mjs", "text/javascript"},   {"css", "text/css"},          {"json", "application/json"},
        {"txt", "text/plain"},        {"svg", "image/svg+xml"},     {"xml", "application/xml"},
        {"png", "image/png"},         {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},         {"webp", "image/webp"},       {"ico", "image/x-icon"},
        {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},         {"ogg", "audio/ogg"},
        {"mp4", "video/mp4"},         {"webm", "video/webm"},       {"woff", "font/woff"},
        {"woff2", "font/woff2"},      {"ttf", "font/ttf"},          {"otf", "font/otf"},
        {"wasm", "application/wasm"}, {"glb", "model/gltf-binary"}, {"gltf", "model/gltf+json"},
    };
    for (const auto& [known, type] : kTypes)
        if (ext == known) return type;
    return "application/octet-stream";
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters, both hex digits; otherwise the "%" is kept as it
        // stands, so "%4" and "%zz" pass unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // Validation waits until the bytes are joined, because one character may span several escapes:
    // "%C3%A9" becomes C3 A9, a single letter.
    return utf8_lossy(bytes);
}

std::string request_path(std::string_view url, std::string_view origin) {
    std::size_t cut = url.find_first_of("?#");
    if (cut != std::string_view::npos) url = url.substr(0, cut);
    std::string_view path;
    // A URL outside the origin leaves the path empty and is therefore answered like the root.
    if (url.starts_with(origin)) path = url.substr(origin.size());
    // Something like "quillmor://apple/..." shares the origin's text but is another host.
    if (!path.empty() && path.front() != '/') path = {};
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = percent_decode_lossy(path);
    if (decoded.empty()) return "index.html";
    if (decoded.front() == '/') decoded.erase(0, 1);
    return decoded;
}

std::string store_key(std::string_view path) {
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        // Doubled, leading and trailing separators show up as empty segments, so "a\.//b/" becomes
        // "/a/b"; ".." is kept like other names.
        if (!segment.empty() && segment != ".") {
            key += '/';
            key += segment;
        }
        // Steps past the separator; after a segment that runs to the end this is size() + 1, which
        // ends the loop.
        start = end + 1;
    }
    // An empty path or a lone "." still yields "/", so a key is never empty.
    if (key.empty()) key.push_back('/');
    return key;
}

std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view path) {
    if (const char* sniffed = sniff_signature(bytes)) return sniffed;
    return type_by_extension(path);
}

Response serve_request(const PageStore& store, std::string_view url, std::string_view origin) {
    const std::string path = request_path(url, origin);
    // For "docs/intro" these are "/docs/intro", "/docs/intro.html", "/docs/intro/index.html" and
    // "/index.html"; the last gives an unknown path the root page instead of an error.
    const std::string candidates[] = {store_key(path), store_key(path + ".html"), store_key(path + "/index.html"),
                                      store_key("index.html")};
    Response response;
    for (const std::string& key : candidates) {
        auto bytes = store.lookup(key);
        // An entry that does not decode also gives nothing, so it falls through to the next
        // candidate.
        if (!bytes) continue;
        response.status = 200;
        // The type has to be worked out before the body is moved away below. Its fallback is the
        // requested path's extension, not that of the key that matched.
        response.headers = {{"Content-Type", content_type_for(*bytes, path)},
                            {"Access-Control-Allow-Origin", std::string(origin)}};
        response.body = std::move(*bytes);
        return response;
    }
    // Reached only when even "/index.html" gives no bytes.
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(origin)}};
    const std::string text = "asset not found: " + path;
    response.body.assign(text.begin(), text.end());
    return response;
}

}  // namespace quillmor
