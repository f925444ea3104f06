#pragma once
// An in-memory window: the options it was created with, its main webview and
// child webviews, the state a test can set and inspect, a log of every
// operation asked of it (its webviews' included, as "<label>.<operation>"),
// and events a test can emit to its subscribers. Operations that change the
// window's state emit the events the real window would.
//
// Handle calls take the application's lock and run inline. Read the public
// fields on the test's thread while no worker runs.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/memory/memory_core.h"
#include "shell/memory/memory_webview.h"
#include "shell/button_placement.h"
#include "shell/shell.h"

namespace kestrimo::shell::memory {

class MemoryWindow final : public Window, public std::enable_shared_from_this<MemoryWindow> {
 public:
  MemoryWindow(std::shared_ptr<Core> core, WindowOptions options);
  // The main webview is made once the window is owned by a shared pointer.
  void attach_main_webview(WebviewOptions options);

  const std::string& label() const override { return options_.label; }
  bool is_closed() const override;
  WebviewRef main_webview() const override { return main_webview_; }
  Result<WebviewRef> add_child_webview(WebviewOptions options, Point position, Size size) override;

  Status show() override;
  Status hide() override;
  Status focus() override;
  Status minimize() override;
  Status unminimize() override;
  Status maximize() override;
  Status unmaximize() override;
  Status toggle_maximize() override;
  Status set_fullscreen(bool fullscreen) override;
  Result<WindowState> state() const override;
  Result<bool> is_fullscreen() const override;
  Result<bool> is_resizable() const override;
  Status set_theme(Theme theme) override;
  Status set_button_geometry(ButtonGeometry geometry) override;
  Status request_close() override;
  Status show_notice(Notice notice) override;
  Status hide_notice() override;

  Result<PixelSize> inner_size() const override;
  Result<double> scale_factor() const override;
  Result<Rect> frame() const override;
  Status set_frame(Rect frame) override;
  Result<Size> min_size() const override;
  Result<std::optional<Size>> max_size() const override;
  Status start_dragging() override;
  Status begin_resize_drag(WindowEdge edge) override;

  Subscription subscribe(std::function<void(const WindowEvent&)> handler) override;

  // As created.
  const WindowOptions& options() const { return options_; }
  std::shared_ptr<MemoryWebview> memory_main_webview() const { return main_webview_; }
  // The child webviews in the order they were added, closed ones included.
  std::vector<std::shared_ptr<MemoryWebview>> children() const;

  // Delivers `event` to the subscribers now (main thread).
  void emit(const WindowEvent& event);
  // The window goes, as when the user closed it: WillClose, then every
  // webview and the window itself report closed.
  void destroy();
  void record(std::string entry) const;
  // Presses the shown notice's button `action_id`, as the user does: its
  // handler runs now, on the calling (main) thread. False when no notice
  // is shown or it has no such button.
  bool press_notice_action(const std::string& action_id);
  WindowState current_state() const;

  // Every operation in call order: "show", "start_dragging", "main.focus", ...
  mutable std::vector<std::string> calls;
  Faults errors;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool focused = false;
  bool resizable = true;
  Theme theme = Theme::Light;
  Rect frame_value;
  double scale = 1.0;
  // The geometry last asked for, and where the buttons went for it (at
  // `scale`, with the real buttons' size).
  std::optional<ButtonGeometry> button_geometry;
  std::optional<ButtonPlacement> button_placement;
  int close_requests = 0;
  // The notice shown, if any.
  std::optional<Notice> notice;

 private:
  Status begin(std::string_view operation) const;
  // Runs after the lock is released: the real window reports its events
  // from the main loop, never from inside the call that caused them.
  void emit_later(WindowEvent::Kind kind);

  std::shared_ptr<Core> core_;
  WindowOptions options_;
  std::shared_ptr<MemoryWebview> main_webview_;
  std::vector<std::shared_ptr<MemoryWebview>> children_;
  std::map<int, std::function<void(const WindowEvent&)>> subscribers_;
  int next_subscriber_ = 0;
  bool closed_ = false;
};

}  // namespace kestrimo::shell::memory
