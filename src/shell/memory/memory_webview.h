#pragma once
// An in-memory webview: records what the application asked of it and keeps
// the state a test can inspect (URL, zoom, placement, visibility). Pages do
// nothing by themselves: the test plays page loads, titles and bridge calls
// through MemoryApp.
//
// Handle calls take the application's lock, so worker threads may call them;
// they run inline. Read the public fields on the test's thread while no
// worker runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/memory/memory_core.h"
#include "shell/shell.h"

namespace kestrimo::shell::memory {

class MemoryWindow;

class MemoryWebview final : public Webview {
 public:
  MemoryWebview(std::shared_ptr<Core> core, std::weak_ptr<MemoryWindow> window, WebviewOptions options,
                std::optional<Rect> child_bounds);

  const std::string& label() const override { return options_.label; }
  Result<WindowRef> window() const override;
  bool is_closed() const override;

  Result<std::string> url() const override;
  Status navigate(const std::string& url) override;
  Status evaluate_script(const std::string& script) override;
  void evaluate_script_with_result(const std::string& script,
                                   std::function<void(Result<std::string>)> done) override;
  Status focus() override;
  Status set_zoom(double factor) override;
  Result<double> zoom() const override;
  // Held until the test calls `paint` (the page draws nothing by itself).
  void when_painted(std::function<void(Status)> done) override;

  Status set_position(Point position) override;
  Status set_size(Size size) override;
  Result<Rect> bounds() const override;
  Status show() override;
  Status hide() override;
  Result<bool> is_visible() const override;
  Status close() override;

  // As created.
  const WebviewOptions& options() const { return options_; }
  bool is_child() const { return child_bounds_.has_value(); }
  // Closes the webview with its window, from any thread, recording nothing.
  void close_with_window();
  // The URL now, without recording a call.
  std::string current_url() const;
  // The page moved by itself (a link, a redirect): no navigation recorded.
  void set_current_url(std::string url);
  // The page draws a frame: every `when_painted` waiting hears of it (a
  // closed webview answers kClosedWebview). Main thread (the test's).
  void paint();
  std::size_t paint_waiters() const;

  // Recorded, in call order.
  std::vector<std::string> evaluated_scripts;
  std::vector<std::string> navigations;
  std::vector<double> zoom_requests;
  // Operation name ("navigate", "url", "focus", "set_zoom", ...) -> failure.
  Faults errors;
  // What evaluate_script_with_result answers; unset: "null".
  std::function<Result<std::string>(const std::string& script)> script_result;

 private:
  // Checks the handle and records "<label>.<operation>" in the window's log;
  // the operation's fault, if one is set, comes back as a failure.
  Status begin(std::string_view operation) const;
  Status begin_child(std::string_view operation) const;

  std::shared_ptr<Core> core_;
  std::weak_ptr<MemoryWindow> window_;
  WebviewOptions options_;
  std::string url_;
  double zoom_ = 1.0;
  std::optional<Rect> child_bounds_;
  bool visible_ = true;
  bool closed_ = false;
  std::vector<std::function<void(Status)>> paint_waiters_;
};

}  // namespace kestrimo::shell::memory
