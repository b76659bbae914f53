/*
 * Picks the names that saved files get, reports how each save ended and limits reloads.
 * free_download_path tries download_file_name with rising copy numbers until the caller's `taken`
 * accepts one. DownloadOutcome gathers a path and the first failure reason, and its end() turns
 * them into one event.
 */
#include "downloads.hpp"

namespace quillmor {

namespace {

// Cuts `text` to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // text[end] is the first byte cut off. While it is a continuation byte the cut moves back to
    // the character's lead byte: "aé" (3 bytes) cut to 2 gives "a".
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

    // The 16 bytes include the dot. A leading dot starts no extension, so ".profile" is all stem.
    const std::size_t dot = name.rfind('.');
    // An extension is kept whole only when it is short: a name that is all "extension" is a stem.
    const bool has_ext = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 16;
    std::string_view stem = has_ext ? name.substr(0, dot) : name;
    const std::string_view ext = has_ext ? name.substr(dot) : std::string_view();
    const std::string suffix = copy > 0 ? " (" + std::to_string(copy) + ")" : "";

    // Cannot wrap below zero: the extension takes at most 16 bytes and " (9999)" takes 7, leaving
    // at least 232.
    const std::size_t room = kMaxFileNameBytes - ext.size() - suffix.size();
    stem = cut_utf8(stem, room);
    return std::string(stem) + suffix + std::string(ext);
}

std::optional<std::string> free_download_path(const std::string& dir, std::string_view suggested,
                                              const std::function<bool(const std::string& path)>& taken) {
    for (int copy = 0; copy <= kMaxDownloadCopies; ++copy) {
        std::string path = dir + "/" + download_file_name(suggested, copy);
        if (!taken(path)) return path;
    }
    return std::nullopt;
}

void DownloadOutcome::fail(std::string reason) {
    if (reason.empty()) reason = "unknown error";
    if (reason_.empty()) reason_ = std::move(reason);
}

std::optional<HostEvent> DownloadOutcome::end() {
    if (ended_) return std::nullopt;
    ended_ = true;
    // An end without a file to show for it is a failure too.
    if (reason_.empty() && path_.empty()) reason_ = "nothing was saved";
    const std::size_t slash = path_.rfind('/');
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    if (!reason_.empty()) return HostEvent{"download.failed", {{"url", url_}, {"name", name}, {"reason", reason_}}};
    return HostEvent{"download.finished", {{"url", url_}, {"name", name}}};
}

bool ReloadLimit::allow(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= window_) recent_.pop_front();
    // Refused attempts are not recorded, so they do not prolong the wait. With 3 per minute,
    // reloads at 0, 10 and 20 s pass, 30 s is refused and 60 s passes. `now` must not go
    // backwards.
    if (static_cast<int>(recent_.size()) >= limit_) return false;
    recent_.push_back(now);
    return true;
}

}  // namespace quillmor
