/*
 * Holds answers to script calls until the window reaches the state each one asked for. add()
 * queues an answer and starts one timer shared by the whole queue; flush() sends what matches,
 * keeps the rest in order and drops the timer once nothing waits.
 */
#include "platform/gtk/deferred_replies.hpp"

#include "platform/gtk/callbacks.hpp"

namespace quillmor::platform::gtk {

void DeferredReplies::add(ScriptReply reply, std::string answer, ExpectedState until) {
    waiting_.push_back({std::move(reply), std::move(answer), until});
    if (timeout_) return;
    timeout_.reset(g_timeout_add(
        kStateChangeWaitMs,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<DeferredReplies*>(data);
            // The id is dropped first because flush() resets timeout_ when the queue empties, and
            // this source already ends through its return value.
            self->timeout_.forget();
            guarded("window state wait", [self] { self->flush(GdkWindowState(0), true); });
            return G_SOURCE_REMOVE;
        },
        this));
}

void DeferredReplies::flush(GdkWindowState now, bool all) {
    std::vector<Waiting> keep;
    for (Waiting& w : waiting_) {
        if (all || static_cast<bool>(now & w.until.bit) == w.until.on)
            w.reply.send(w.answer);
        else
            keep.push_back(std::move(w));
    }
    waiting_ = std::move(keep);
    if (waiting_.empty()) timeout_.reset();
}

}  // namespace quillmor::platform::gtk
