#pragma once
// File names for what the page saves, and the limit on reloads after the web process crashes.
#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace quillmor {

// Longest file name most Linux file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The name a download is saved under: the suggested name's last path segment ("download" when
// nothing usable is left), shortened to kMaxFileNameBytes keeping its extension and whole UTF-8
// characters; `copy` > 0 adds " (copy)" before the extension, within the same limit.
std::string download_file_name(std::string_view suggested, int copy = 0);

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
