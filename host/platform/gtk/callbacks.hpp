#pragma once
// What every GTK, GLib and WebKit callback of the host goes through. An exception must never
// unwind into C code (it would abort the process and lose what the page had not saved): each
// callback catches everything, reports one line and carries on with a neutral answer.
#include <gio/gio.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "report.hpp"

namespace quillmor::platform::gtk {

inline void report_failure(std::string_view where, std::string_view what) {
    report(std::string(where) + ": " + std::string(what));
}

// Runs `body` and returns what it returns; on any exception reports "<where>: <what>" and
// returns `fallback`.
template <typename Fallback, typename Body>
auto guarded(std::string_view where, Fallback fallback, Body&& body) noexcept -> Fallback {
    try {
        return static_cast<Fallback>(body());
    } catch (const std::exception& e) {
        report_failure(where, e.what());
    } catch (...) {
        report_failure(where, "unknown failure");
    }
    return fallback;
}

template <typename Body>
void guarded(std::string_view where, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        report_failure(where, e.what());
    } catch (...) {
        report_failure(where, "unknown failure");
    }
}

// Something that can go away while work it started is still running on another thread: the
// work's answer is dropped once the owner is gone.
class Lifetime {
public:
    std::weak_ptr<void> watch() const { return token_; }

private:
    std::shared_ptr<void> token_ = std::make_shared<char>();
};

// Runs `work` on GLib's worker threads, then `done` with its result on the thread (main context)
// that called this. `where` names the job in the failure line when either throws.
template <typename Result>
void run_off_ui_thread(std::string where, std::function<Result()> work, std::function<void(Result&)> done) {
    struct Job {
        std::string where;
        std::function<Result()> work;
        std::function<void(Result&)> done;
        std::optional<Result> result;
        std::string failure;
    };
    auto* job = new Job{std::move(where), std::move(work), std::move(done), std::nullopt, {}};
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            auto* j = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
            guarded(j->where, [j] {
                if (j->result)
                    j->done(*j->result);
                else
                    report_failure(j->where, j->failure);
            });
        },
        nullptr);
    g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* j = static_cast<Job*>(data);
        try {
            j->result.emplace(j->work());
        } catch (const std::exception& e) {
            j->failure = e.what();
        } catch (...) {
            j->failure = "unknown failure";
        }
        g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
}

}  // namespace quillmor::platform::gtk
