#pragma once
// Replies that wait for the window manager. Fullscreen and maximize happen a moment after they
// are asked for: the call is answered once the window is in the new state (or after at most
// kStateChangeWaitMs, as the window manager may refuse), so the page reads back what it asked.
#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/glib_handles.hpp"
#include "platform/gtk/web_view.hpp"

namespace quillmor::platform::gtk {

inline constexpr guint kStateChangeWaitMs = 1000;

struct ExpectedState {
    GdkWindowState bit;
    bool on;
};

class DeferredReplies {
public:
    DeferredReplies() = default;
    DeferredReplies(const DeferredReplies&) = delete;
    DeferredReplies& operator=(const DeferredReplies&) = delete;

    void add(ScriptReply reply, std::string answer, ExpectedState until);
    // Sends the replies whose state `now` has reached; all of them when `all`.
    void flush(GdkWindowState now, bool all);

private:
    struct Waiting {
        ScriptReply reply;
        std::string answer;
        ExpectedState until;
    };
    std::vector<Waiting> waiting_;
    SourceId timeout_;
};

}  // namespace quillmor::platform::gtk
