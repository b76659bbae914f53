/*
 * Declares the window object the platform layer hands out. Queries about geometry, title, theme
 * and monitors pass straight to MainWindow, while fullscreen and maximize get bodies of their own
 * because their answers may have to wait for the window manager. The web view and its helpers are
 * held by pointer, as they come into being in create_web_view(), after the window itself.
 */
#pragma once
// The platform's Window: the main window with its web view, and what works on both (navigation,
// file drops, replies that wait for the window manager).
#include <memory>
#include <optional>

#include "platform/gtk/deferred_replies.hpp"
#include "platform/gtk/file_drops.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/navigation.hpp"
#include "platform/gtk/web_view.hpp"
#include "platform/platform.hpp"

namespace quillmor::platform::gtk {

class HostWindow final : public Window {
public:
    HostWindow(const WindowSettings& settings, std::span<const std::uint8_t> icon_png);
    ~HostWindow() override;

    // Lets the event loop be skipped when the window is gone before the loop starts.
    bool destroyed() const { return window_.destroyed(); }

    void create_web_view(const WebViewSetup& setup) override;
    void close() override { window_.close(); }

    void set_fullscreen(bool on) override;
    void set_decorations(bool on) override { window_.set_decorations(on); }
    void start_dragging() override { window_.start_dragging(); }
    void toggle_maximize() override;
    WindowFlags flags() override { return window_.flags(); }
    std::string title() override { return window_.title(); }
    std::string theme() override { return window_.theme(); }
    double scale_factor() override { return window_.scale_factor(); }
    Point inner_position() override { return window_.inner_position(); }
    Point outer_position() override { return window_.outer_position(); }
    Extent inner_size() override { return window_.inner_size(); }
    Extent outer_size() override { return window_.outer_size(); }
    std::optional<Monitor> current_monitor() override { return window_.current_monitor(); }
    std::optional<Monitor> primary_monitor() override { return MainWindow::primary_monitor(); }
    std::vector<Monitor> available_monitors() override { return MainWindow::available_monitors(); }
    std::optional<Monitor> monitor_from_point(double x, double y) override {
        return MainWindow::monitor_from_point(x, y);
    }
    Point cursor_position() override { return window_.cursor_position(); }
    void emit_event(std::string_view name, const nlohmann::json& payload) override;
    std::string shell_version() override;
    std::optional<std::string> well_known_directory(std::string_view name) override;

private:
    void on_message(const std::string& message, ScriptReply reply);
    // Has to be called while the message handler runs and before the window is changed;
    // on_message() picks up the result when the handler returns.
    void expect_state(GdkWindowState bit, bool on);

    WindowSettings settings_;
    // Declared before web_, so it is destroyed after it; the view is built on this window's
    // widget.
    MainWindow window_;
    // Set by create_web_view() before the view exists, so no message can arrive while it is empty.
    std::function<std::optional<std::string>(const std::string&)> handle_message_;
    // Null until create_web_view(); emit_event() and the destroyed callback check for that.
    std::unique_ptr<WebView> web_;
    // Navigation and drops are built on *web_, so the destructor resets them before it.
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<FileDrops> drops_;
    DeferredReplies deferred_;
    std::optional<ExpectedState> expected_;  // set by the operation the current message runs
};

}  // namespace quillmor::platform::gtk
