#pragma once
// The thread-safe handles the application holds: thin objects that carry a
// label, the main-thread queue and the slot of their main-thread object.
//
// Every method runs its work on the main thread: at once when called there,
// otherwise posted and waited for (glib/call_on_main.h), failing with
// kLoopEnded once the loop has ended. A handle whose object has closed fails
// with kClosedWindow / kClosedWebview. Handles own no toolkit object, so
// their last reference may go on any thread.

#include <memory>
#include <string>

#include "glib/main_thread_queue.h"
#include "shell/gtk/window_core.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class WebviewHandle final : public Webview {
 public:
  WebviewHandle(std::string label, std::shared_ptr<glib::MainThreadQueue> queue,
                std::shared_ptr<WebviewSlot> slot);

  // Main thread, once, before the handle is published.
  void set_window(std::weak_ptr<Window> window) { window_ = std::move(window); }

  const std::string& label() const override { return label_; }
  Result<WindowRef> window() const override;
  bool is_closed() const override { return slot_->closed; }
  Result<std::string> url() const override;
  Status navigate(const std::string& url) override;
  Status evaluate_script(const std::string& script) override;
  void evaluate_script_with_result(const std::string& script,
                                   std::function<void(Result<std::string>)> done) override;
  Status focus() override;
  Status set_zoom(double factor) override;
  Result<double> zoom() const override;
  void when_painted(std::function<void(Status)> done) override;
  Status set_position(Point position) override;
  Status set_size(Size size) override;
  Result<Rect> bounds() const override;
  Status show() override;
  Status hide() override;
  Result<bool> is_visible() const override;
  Status close() override;

 private:
  template <class T>
  Result<T> on_core(std::function<Result<T>(WebviewCore&)> operation) const;

  const std::string label_;
  std::shared_ptr<glib::MainThreadQueue> queue_;
  std::shared_ptr<WebviewSlot> slot_;
  std::weak_ptr<Window> window_;
};

class WindowHandle final : public Window {
 public:
  WindowHandle(std::string label, std::shared_ptr<glib::MainThreadQueue> queue,
               std::shared_ptr<WindowSlot> slot, WebviewRef main_webview);

  const std::string& label() const override { return label_; }
  bool is_closed() const override { return slot_->closed; }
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

  // The GTK window behind the handle, for this implementation's own tests
  // and tools; nullptr once closed. Main thread.
  WindowCore* core() const { return slot_->core; }

 private:
  template <class T>
  Result<T> on_core(std::function<Result<T>(WindowCore&)> operation) const;
  Status on_core_status(std::function<Status(WindowCore&)> operation) const {
    return on_core<void>(std::move(operation));
  }

  const std::string label_;
  std::shared_ptr<glib::MainThreadQueue> queue_;
  std::shared_ptr<WindowSlot> slot_;
  const WebviewRef main_webview_;
};

// The GTK window behind `window` when it is one of this shell's, or nullptr.
// Main thread.
WindowCore* window_core(const Window& window);

}  // namespace kestrimo::shell::gtk
