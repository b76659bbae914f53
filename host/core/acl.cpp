#include "acl.hpp"

namespace quillmor {

const std::vector<std::string_view>& permitted_operations() {
    static const std::vector<std::string_view> kOperations = {
        // window: the standing default set plus the three the display modes need
        "window.set_fullscreen", "window.set_decorations", "window.start_dragging", "window.toggle_maximize",
        "window.is_fullscreen", "window.is_decorated", "window.is_maximized", "window.is_minimized",
        "window.is_focused", "window.is_visible", "window.is_enabled", "window.is_resizable",
        "window.is_maximizable", "window.is_minimizable", "window.is_closable", "window.is_always_on_top",
        "window.title", "window.theme", "window.scale_factor", "window.inner_position", "window.outer_position",
        "window.inner_size", "window.outer_size", "window.current_monitor", "window.primary_monitor",
        "window.available_monitors", "window.monitor_from_point", "window.cursor_position",
        "window.get_all_windows", "window.activity_name", "window.scene_identifier",
        // app
        "app.version", "app.name", "app.identifier", "app.shell_version", "app.bundle_type",
        "app.supports_multiple_windows", "app.register_listener", "app.remove_listener",
        // event
        "event.listen", "event.unlisten", "event.emit", "event.emit_to",
        // webview
        "webview.get_all_webviews", "webview.webview_position", "webview.webview_size",
        "webview.internal_toggle_devtools",
        // path
        "path.basename", "path.dirname", "path.extname", "path.is_absolute", "path.join", "path.normalize",
        "path.resolve", "path.resolve_directory",
        // image
        "image.new", "image.from_bytes", "image.from_path", "image.rgba", "image.size",
        // menu
        "menu.new", "menu.create_default", "menu.get", "menu.append", "menu.prepend", "menu.insert",
        "menu.remove", "menu.remove_at", "menu.items", "menu.text", "menu.set_text", "menu.is_enabled",
        "menu.set_enabled", "menu.is_checked", "menu.set_checked", "menu.set_icon", "menu.set_accelerator",
        "menu.popup", "menu.set_as_app_menu", "menu.set_as_window_menu", "menu.set_as_help_menu_for_nsapp",
        "menu.set_as_windows_menu_for_nsapp",
        // tray
        "tray.new", "tray.get_by_id", "tray.remove_by_id", "tray.set_icon", "tray.set_icon_as_template",
        "tray.set_icon_with_as_template", "tray.set_menu", "tray.set_show_menu_on_left_click",
        "tray.set_temp_dir_path", "tray.set_title", "tray.set_tooltip", "tray.set_visible",
        // resources
        "resources.close",
    };
    return kOperations;
}

PermissionTable default_permission_table(std::string_view window_label, std::string_view origin) {
    std::vector<Permission> entries;
    for (std::string_view op : permitted_operations())
        entries.push_back({std::string(op), std::string(window_label), std::string(origin)});
    return PermissionTable(std::move(entries));
}

bool PermissionTable::allows(std::string_view operation, std::string_view window_label,
                             std::string_view origin) const {
    for (const Permission& p : entries_) {
        if (p.operation == operation && p.window_pattern == window_label && p.origin == origin) return true;
    }
    return false;
}

std::string refusal_text(std::string_view operation) {
    return "Command " + std::string(operation) + " not allowed by ACL";
}

}  // namespace quillmor
