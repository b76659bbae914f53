#pragma once
// File names for what the page saves, what the page is told of each save, and the limit on
// reloads after the web process crashes.
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmor {

// Longest file name most Linux file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The name a download is saved under: the suggested name's last path segment ("download" when
// nothing usable is left), shortened to kMaxFileNameBytes keeping its extension and whole UTF-8
// characters; `copy` > 0 adds " (copy)" before the extension, within the same limit.
std::string download_file_name(std::string_view suggested, int copy = 0);

// How many numbered copies of one name are tried before a save gives up.
inline constexpr int kMaxDownloadCopies = 9999;

// Where in `dir` a download suggested as `suggested` is saved: under its own name or the first
// numbered copy that `taken` says is free; nothing when all of them are taken.
std::optional<std::string> free_download_path(const std::string& dir, std::string_view suggested,
                                              const std::function<bool(const std::string& path)>& taken);

// A host event for the page: its name and payload.
struct HostEvent {
    std::string name;
    nlohmann::json payload;
};

// What the page hears of one save it started, matched by the URL it saved from: one
// `download.finished` {url, name} with the name the file really got, or one `download.failed`
// {url, name, reason}. The engine reports a failure and then the end; a refusal of the host's
// own cancels the download, and the engine's "cancelled" that follows must not replace the
// reason the host gave, so the first reason stands.
class DownloadOutcome {
public:
    explicit DownloadOutcome(std::string url) : url_(std::move(url)) {}

    // The file the download is written to.
    void saving_to(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    void fail(std::string reason);
    bool failed() const { return !reason_.empty(); }

    // The event for the download's end; nothing once it has been given.
    std::optional<HostEvent> end();

private:
    std::string url_;
    std::string path_;
    std::string reason_;
    bool ended_ = false;
};

// Allows at most `limit` reloads in any `window`; past that the page is left for good.
class ReloadLimit {
public:
    using Clock = std::chrono::steady_clock;
    explicit ReloadLimit(int limit = 3, Clock::duration window = std::chrono::minutes(1))
        : limit_(limit), window_(window) {}

    // Counts a reload at `now` if one is allowed.
    bool allow(Clock::time_point now);

private:
    int limit_;
    Clock::duration window_;
    std::deque<Clock::time_point> recent_;
};

}  // namespace quillmor
