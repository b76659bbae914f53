/*
 * Fills in the compiled-in configuration and checks it before anyone can use it. build_config sets
 * the window and web view values first, because the permission table is made from the window label
 * and origin, then throws if an operation appears twice or a page key lacks its leading slash.
 * build_config_on_own_thread runs the same build on a separate thread and carries its result or
 * exception back to the caller.
 */
#include "config.hpp"

#include <pthread.h>

#include <exception>
#include <optional>
#include <set>
#include <stdexcept>

namespace quillmor {

Config build_config(const PageStore& store) {
    Config config;
    config.identity = {"QUILLMOR", "0.1.0", std::string(kAppIdentifier), "duziruredazader"};
    config.main_window.label = "main";
    config.main_window.title = config.identity.product_name;
    config.main_window.width = 1600;
    config.main_window.height = 900;
    config.main_window.min_width = 1280;
    config.main_window.min_height = 720;
    config.web_view.scheme = "quillmor";
    config.web_view.origin = std::string(kAppOrigin);
    config.web_view.start_url = config.web_view.origin + "/index.html";
    config.permissions = default_permission_table(config.main_window.label, config.web_view.origin);
    // Only the address is kept, so the store must outlive the Config and every copy of it.
    config.store = &store;

    // Holds views of the names in the table, so the entries must stay unchanged while it is in
    // use.
    std::set<std::string_view> seen;
    for (const Permission& p : config.permissions.entries()) {
        if (!seen.insert(p.operation).second)
            throw std::runtime_error("permission table names " + p.operation + " twice");
    }
    for (const StoreEntry& entry : store.entries()) {
        if (entry.key.empty() || entry.key.front() != '/')
            throw std::runtime_error("page store key without a leading slash: " + std::string(entry.key));
    }
    return config;
}

Config build_config_on_own_thread(const PageStore& store) {
    struct Job {
        const PageStore* store;
        std::optional<Config> config;
        std::exception_ptr error;
    } job{&store, std::nullopt, nullptr};

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) throw std::runtime_error("cannot prepare the configuration thread");
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            // The job lives on the caller's stack; that is sound because the caller joins this
            // thread before reading it or returning.
            auto* j = static_cast<Job*>(arg);
            try {
                j->config = build_config(*j->store);
            } catch (...) {
                // An exception leaving the thread function would end the process, so it is stored
                // and rethrown after the join.
                j->error = std::current_exception();
            }
            return nullptr;
        },
        &job);
    // Destroyed before rc is checked, so the attributes are released on both paths; a running
    // thread no longer needs them.
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("cannot start the configuration thread");
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
    return std::move(*job.config);
}

}  // namespace quillmor
