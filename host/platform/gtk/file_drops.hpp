#pragma once
// Files dropped on the window from other programs. WebKitGTK no longer hands them to the page,
// so the host takes such drags itself and replays them in the page as the page's own
// drag-and-drop events, with the files' contents.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/gtk/callbacks.hpp"
#include "platform/gtk/glib_handles.hpp"
#include "platform/gtk/web_view.hpp"

namespace quillmor::platform::gtk {

// Dropped files travel to the page in memory; past this total the rest are left out.
inline constexpr gsize kMaxDropBytes = 64u << 20;

class FileDrops {
public:
    explicit FileDrops(WebView& web);
    ~FileDrops();
    FileDrops(const FileDrops&) = delete;
    FileDrops& operator=(const FileDrops&) = delete;

private:
    static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
    static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
    static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
    static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint time,
                                      gpointer self);

    void deliver(int x, int y, const std::vector<std::string>& paths);

    WebView& web_;
    GdkDragContext* context_ = nullptr;  // the drag in progress; compared, never dereferenced
    std::vector<std::string> paths_;     // its local files, in the file system's own bytes
    bool drop_pending_ = false;
    int x_ = 0, y_ = 0;
    SourceId leave_;
    Lifetime lifetime_;
};

}  // namespace quillmor::platform::gtk
