#pragma once
// An in-memory window shell for tests: no display, no toolkit. It records
// what the application asked of it (windows created, scripts evaluated,
// navigations, shows and focus requests) and lets a test play the event loop:
// tasks posted from other threads wait in a queue until `run_pending` runs
// them on the test's thread, which counts as the main thread.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/shell.h"

namespace kestrimo::shell::memory {

class MemoryWindow;

class MemoryWebview final : public Webview {
 public:
  MemoryWebview(std::string label, MemoryWindow& window, std::string url);

  const std::string& label() const override { return label_; }
  Window& window() override;
  Result<std::string> url() const override;
  Status navigate(const std::string& url) override;
  Status evaluate_script(const std::string& script) override;
  Status focus() override;

  // What happened, in order.
  std::vector<std::string> evaluated_scripts;
  std::vector<std::string> navigations;
  int focus_count = 0;
  // Faults a test can inject.
  std::optional<std::string> navigate_error;
  std::optional<std::string> url_error;
  std::optional<std::string> evaluate_error;

  // Moves the webview to `url` without recording a navigation, as a page
  // would by itself.
  void set_current_url(std::string url) { url_ = std::move(url); }

 private:
  std::string label_;
  MemoryWindow& window_;
  std::string url_;
};

class MemoryWindow final : public Window {
 public:
  MemoryWindow(const config::WindowDefinition& definition,
               std::vector<DocumentStartScript> scripts, std::string start_url);

  const std::string& label() const override { return label_; }
  Status show() override;
  Status unminimize() override;
  Status focus() override;
  Result<bool> is_fullscreen() const override { return fullscreen; }
  Result<bool> is_resizable() const override { return resizable; }
  Status add_sidebar_material() override;

  MemoryWebview& webview() { return webview_; }

  std::vector<DocumentStartScript> scripts;
  bool visible = false;
  bool minimized = false;
  bool fullscreen = false;
  bool resizable = true;
  bool has_sidebar_material = false;
  std::optional<std::string> sidebar_material_error;
  int show_count = 0;
  int focus_count = 0;
  // Every window and webview operation in call order ("show", "focus",
  // "unminimize", "webview.focus", …), for ordering checks.
  std::vector<std::string> calls;

 private:
  std::string label_;
  MemoryWebview webview_;
};

struct MemoryPaths final : public PathService {
  Result<std::filesystem::path> resource;
  Result<std::filesystem::path> data;
  Result<std::filesystem::path> log;
  Result<std::filesystem::path> home;

  Result<std::filesystem::path> resource_dir() const override { return resource; }
  Result<std::filesystem::path> app_data_dir() const override { return data; }
  Result<std::filesystem::path> app_log_dir() const override { return log; }
  Result<std::filesystem::path> home_dir() const override { return home; }
};

class MemoryApp final : public App {
 public:
  // The constructing thread is the main thread.
  explicit MemoryApp(MemoryPaths paths = {});
  // Ends the loop and joins the threads started by `spawn_task`.
  ~MemoryApp() override;

  Status post_to_main(std::function<void()> task) override;
  Status spawn_task(std::function<void()> task) override;
  StateRegistry& state() override { return state_; }
  const PathService& paths() const override { return paths_; }
  Status open_url(const std::string& url) override;
  Result<Window*> create_window(const config::WindowDefinition& definition,
                                std::vector<DocumentStartScript> scripts) override;
  Webview* webview(std::string_view label) override;

  // Runs the queued main-thread tasks (and any they queue) on this thread.
  // Returns how many ran.
  int run_pending();
  // Waits up to `timeout` for at least one queued task, then runs the queue.
  int run_pending_for(std::chrono::milliseconds timeout);
  // From now on posting fails, as after the event loop has ended.
  void end_loop();

  MemoryWindow* window(std::string_view label);

  std::vector<std::string> opened_urls;
  std::optional<std::string> open_url_error;
  std::optional<std::string> create_window_error;
  // Given to every window created from now on.
  std::optional<std::string> sidebar_material_error;

 private:
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  std::thread::id main_thread_;
  StateRegistry state_;
  MemoryPaths paths_;
  std::map<std::string, std::unique_ptr<MemoryWindow>, std::less<>> windows_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::function<void()>> queue_;
  bool loop_ended_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kestrimo::shell::memory
