#include "platform/gtk/file_drops.hpp"

#include <algorithm>

#include "bridge_scripts.hpp"

namespace quillmor::platform::gtk {

namespace {

using nlohmann::json;

struct DroppedFile {
    std::string name, type, base64;
    gint64 modified_ms = 0;
};

// A dropped item the page is not given, and why in one word it can show: "folder", "special"
// (a device, a pipe, a socket), "too-large" or "unreadable".
struct LeftOut {
    std::string name, why;
    guint64 size = 0;
};

struct Dropped {
    std::vector<DroppedFile> files;
    std::vector<LeftOut> left_out;
};

FileDrops* self_of(gpointer data) { return static_cast<FileDrops*>(data); }

bool offers_files(GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context)) return false;  // a drag inside the page itself
    for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next) {
        GCharPtr name(gdk_atom_name(GDK_POINTER_TO_ATOM(l->data)));
        if (name && std::string_view(name.get()) == "text/uri-list") return true;
    }
    return false;
}

// Paths reach the page as display names: file names are bytes and need not be UTF-8; GLib turns
// bytes that are not valid in the file name encoding into U+FFFD.
json display_paths(const std::vector<std::string>& paths) {
    json out = json::array();
    for (const std::string& path : paths) {
        GCharPtr shown(g_filename_display_name(path.c_str()));
        out.push_back(shown ? shown.get() : "");
    }
    return out;
}

// Reads at most `limit` bytes; more than that is a failure. Files that report no size (such as
// those in /proc) are read the same way, so the limit holds for them too.
bool read_bounded(GFile* file, gsize limit, std::string& out, std::string& why, bool& over) {
    GErrorHolder error;
    auto stream = adopt(g_file_read(file, nullptr, error.out()));
    if (!stream) {
        why = error.message();
        return false;
    }
    out.clear();
    char buffer[65536];
    for (;;) {
        const gssize got =
            g_input_stream_read(G_INPUT_STREAM(stream.get()), buffer, sizeof buffer, nullptr, error.out());
        if (got < 0) {
            why = error.message();
            return false;
        }
        if (got == 0) return true;
        if (out.size() + static_cast<gsize>(got) > limit) {
            why = "over the 64 MiB the page is given for one drop";
            over = true;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

// The name the page shows for a path: its last part, as a display name.
std::string shown_name(const std::string& path) {
    GCharPtr base(g_path_get_basename(path.c_str()));
    GCharPtr shown(g_filename_display_name(base.get()));
    return shown ? shown.get() : "?";
}

// Every path ends up either read into the drop or left out with its reason: an item the page is
// not given still reaches it, so that it can say why rather than nothing.
Dropped read_dropped(const std::vector<std::string>& paths) {
    Dropped dropped;
    gsize total = 0;
    for (const std::string& path : paths) {
        GCharPtr shown(g_filename_display_name(path.c_str()));
        const std::string label = shown ? shown.get() : "?";
        auto leave_out = [&](const std::string& name, const char* why, const std::string& detail, guint64 size = 0) {
            report_failure("dropped " + label + " left out", detail);
            dropped.left_out.push_back({name, why, size});
        };
        auto file = adopt(g_file_new_for_path(path.c_str()));
        GErrorHolder error;
        // Symbolic links are followed: what counts is what they point at.
        auto info = adopt(
            g_file_query_info(file.get(), "standard::*,time::modified", G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
        if (!info) {
            leave_out(shown_name(path), "unreadable", error.message());
            continue;
        }
        const std::string name = g_file_info_get_display_name(info.get());
        const GFileType kind = g_file_info_get_file_type(info.get());
        if (kind == G_FILE_TYPE_DIRECTORY) {
            leave_out(name, "folder", "a folder");
            continue;
        }
        if (kind != G_FILE_TYPE_REGULAR) {
            leave_out(name, "special", "not a regular file");
            continue;
        }
        // A size over what is left of the drop is refused before any of it is read.
        const auto size = static_cast<guint64>(std::max<goffset>(0, g_file_info_get_size(info.get())));
        if (size > kMaxDropBytes - total) {
            leave_out(name, "too-large", "over the 64 MiB the page is given for one drop", size);
            continue;
        }
        DroppedFile f;
        f.name = name;
        if (const char* ctype = g_file_info_get_content_type(info.get())) {
            GCharPtr mime(g_content_type_get_mime_type(ctype));
            if (mime && std::string_view(mime.get()) != "application/octet-stream") f.type = mime.get();
        }
        if (GDateTime* mtime = g_file_info_get_modification_date_time(info.get())) {
            f.modified_ms = g_date_time_to_unix(mtime) * 1000 + g_date_time_get_microsecond(mtime) / 1000;
            g_date_time_unref(mtime);
        }
        std::string contents, why;
        bool over = false;
        if (!read_bounded(file.get(), kMaxDropBytes - total, contents, why, over)) {
            leave_out(name, over ? "too-large" : "unreadable", why,
                      over ? std::max<guint64>(size, kMaxDropBytes + 1) : 0);
            continue;
        }
        total += contents.size();
        GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(contents.data()), contents.size()));
        f.base64 = encoded.get();
        dropped.files.push_back(std::move(f));
    }
    return dropped;
}

}  // namespace

FileDrops::FileDrops(WebView& web) : web_(web) {
    GtkWidget* view = GTK_WIDGET(web.view());
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
}

FileDrops::~FileDrops() { g_signal_handlers_disconnect_by_data(web_.view(), this); }

gboolean FileDrops::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                   gpointer data) {
    return guarded("drag over the window", FALSE, [&]() -> gboolean {
        auto* self = self_of(data);
        if (!offers_files(context)) return FALSE;
        self->leave_.reset();
        if (self->context_ != context) {
            self->context_ = context;
            self->paths_.clear();
            self->drop_pending_ = false;
            gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        }
        self->x_ = x;
        self->y_ = y;
        gdk_drag_status(context, GDK_ACTION_COPY, time);
        self->web_.run_in_bridge_world(bridge_world_call("dragMove", {x, y, display_paths(self->paths_)}));
        return TRUE;
    });
}

void FileDrops::on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
    guarded("drag leaving the window", [&] {
        auto* self = self_of(data);
        if (context != self->context_) return;
        g_signal_stop_emission_by_name(self->web_.view(), "drag-leave");
        // GTK sends a leave right before every drop: only act when no drop follows.
        self->leave_.reset(g_idle_add(
            [](gpointer p) -> gboolean {
                auto* s = self_of(p);
                s->leave_.forget();
                guarded("drag left the window", [s] {
                    if (s->drop_pending_) return;
                    s->context_ = nullptr;
                    s->web_.run_in_bridge_world(bridge_world_call("dragLeave", {}));
                });
                return G_SOURCE_REMOVE;
            },
            self));
    });
}

gboolean FileDrops::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                 gpointer data) {
    return guarded("drop on the window", FALSE, [&]() -> gboolean {
        auto* self = self_of(data);
        if (context != self->context_ && !offers_files(context)) return FALSE;
        self->leave_.reset();
        self->context_ = context;
        self->drop_pending_ = true;
        self->x_ = x;
        self->y_ = y;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        return TRUE;
    });
}

void FileDrops::on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                                      guint, guint time, gpointer data) {
    guarded("dropped data", [&] {
        auto* self = self_of(data);
        if (context != self->context_) return;
        g_signal_stop_emission_by_name(self->web_.view(), "drag-data-received");
        std::vector<std::string> paths;
        if (GStrvPtr uris{gtk_selection_data_get_uris(selection)}) {
            for (gchar** u = uris.get(); *u; ++u) {
                GErrorHolder error;
                if (GCharPtr path{g_filename_from_uri(*u, nullptr, error.out())})
                    paths.emplace_back(path.get());
                else
                    report_failure("dropped item left out", error.message());  // not a local file
            }
        }
        self->paths_ = paths;
        if (!self->drop_pending_) return;
        self->drop_pending_ = false;
        self->context_ = nullptr;
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
        // A dropped link (no local files) is refused: the page never navigates away.
        if (paths.empty())
            self->web_.run_in_bridge_world(bridge_world_call("dragLeave", {}));
        else
            self->deliver(self->x_, self->y_, paths);
    });
}

// Reads the dropped files off the UI thread, then replays the drop in the page.
void FileDrops::deliver(int x, int y, const std::vector<std::string>& paths) {
    run_off_ui_thread<Dropped>(
        "reading dropped files", [paths] { return read_dropped(paths); },
        [this, alive = lifetime_.watch(), x, y, paths](Dropped& read) {
            if (alive.expired()) return;
            json files = json::array();
            for (const DroppedFile& f : read.files)
                files.push_back(
                    {{"name", f.name}, {"type", f.type}, {"data", f.base64}, {"lastModified", f.modified_ms}});
            json left_out = json::array();
            for (const LeftOut& l : read.left_out)
                left_out.push_back({{"name", l.name}, {"why", l.why}, {"size", l.size}});
            web_.run_in_bridge_world(bridge_world_call("drop", {x, y, display_paths(paths), files, left_out}));
        });
}

}  // namespace quillmor::platform::gtk
