#include "downloads.hpp"

namespace quillmor {

namespace {

// Cuts `text` to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string download_file_name(std::string_view suggested, int copy) {
    while (!suggested.empty() && suggested.back() == '/') suggested.remove_suffix(1);
    if (const std::size_t slash = suggested.rfind('/'); slash != std::string_view::npos)
        suggested = suggested.substr(slash + 1);
    std::string_view name = suggested;
    if (name.empty() || name == "." || name == "..") name = "download";

    const std::size_t dot = name.rfind('.');
    // An extension is kept whole only when it is short: a name that is all "extension" is a stem.
    const bool has_ext = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 16;
    std::string_view stem = has_ext ? name.substr(0, dot) : name;
    const std::string_view ext = has_ext ? name.substr(dot) : std::string_view();
    const std::string suffix = copy > 0 ? " (" + std::to_string(copy) + ")" : "";

    const std::size_t room = kMaxFileNameBytes - ext.size() - suffix.size();
    stem = cut_utf8(stem, room);
    return std::string(stem) + suffix + std::string(ext);
}

bool ReloadLimit::allow(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= window_) recent_.pop_front();
    if (static_cast<int>(recent_.size()) >= limit_) return false;
    recent_.push_back(now);
    return true;
}

}  // namespace quillmor
