#pragma once
// Owning handles for what GLib, GTK and WebKit hand out, so every object frees what it holds by
// being destroyed, and every failure carries GLib's own words.
#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quillmor::platform::gtk {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a `_new` result).
template <typename T>
GObjectPtr<T> adopt(T* object) {
    return GObjectPtr<T>(object);
}
// Adds a reference of our own; a floating reference (a fresh widget) becomes ours.
template <typename T>
GObjectPtr<T> retain(T* object) {
    return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
}

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GStrvFree {
    void operator()(gchar** p) const { g_strfreev(p); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

struct GBytesUnref {
    void operator()(GBytes* p) const {
        if (p) g_bytes_unref(p);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// A GError out-parameter that frees itself: `call(..., error.out())`, then `if (error) ...`.
class GErrorHolder {
public:
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder() { g_clear_error(&error_); }

    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }
    explicit operator bool() const { return error_ != nullptr; }
    std::string message() const {
        return error_ && error_->message && *error_->message ? error_->message : "unknown error";
    }

private:
    GError* error_ = nullptr;
};

// A main-loop source (timeout, idle) removed when the holder goes or is reset.
class SourceId {
public:
    SourceId() = default;
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;
    ~SourceId() { reset(); }

    void reset(guint id = 0) {
        if (id_) g_source_remove(id_);
        id_ = id;
    }
    // The source removed itself (returned G_SOURCE_REMOVE): forget it without removing it again.
    void forget() { id_ = 0; }
    explicit operator bool() const { return id_ != 0; }

private:
    guint id_ = 0;
};

}  // namespace quillmor::platform::gtk
