/*
 * Gives a window, its single webview and an application whose state lives in plain fields a test
 * reads and presets. Each window and webview call appends its name to the window's `calls` log,
 * then either fails with a preset error or updates the fields. The application keeps windows by
 * label and runs a main-thread queue: tasks posted from the constructing thread run at once, and
 * tasks posted from other threads wait for `run_pending`. `spawn_task` starts a thread straight
 * away, and the destructor ends the loop and joins every such thread.
 */
#include "shell/memory/memory_shell.h"

#include "config/app_config.h"

namespace kestrimo::shell::memory {

// The webview keeps only a reference to its window, so it must not outlive that window.
MemoryWebview::MemoryWebview(std::string label, MemoryWindow& window, std::string url)
    : label_(std::move(label)), window_(window), url_(std::move(url)) {}

Window& MemoryWebview::window() { return window_; }

Result<std::string> MemoryWebview::url() const {
  if (url_error) return fail(*url_error);
  return url_;
}

Status MemoryWebview::navigate(const std::string& url) {
  // The call is logged before the preset error is checked, so a failed navigation still shows in
  // `calls`, while `navigations` and the URL stay unchanged.
  window_.calls.push_back("webview.navigate");
  if (navigate_error) return fail(*navigate_error);
  navigations.push_back(url);
  url_ = url;
  return ok();
}

Status MemoryWebview::evaluate_script(const std::string& script) {
  window_.calls.push_back("webview.evaluate");
  if (evaluate_error) return fail(*evaluate_error);
  evaluated_scripts.push_back(script);
  return ok();
}

Status MemoryWebview::focus() {
  window_.calls.push_back("webview.focus");
  ++focus_count;
  return ok();
}

// The webview is given the window's label and `*this`, which it only stores while the window is
// still being built.
MemoryWindow::MemoryWindow(const config::WindowDefinition& definition,
                           std::vector<DocumentStartScript> scripts_in, std::string start_url)
    : scripts(std::move(scripts_in)),
      visible(definition.visible),
      resizable(definition.resizable),
      label_(definition.label),
      webview_(std::string(definition.label), *this, std::move(start_url)) {}

Status MemoryWindow::show() {
  calls.push_back("show");
  visible = true;
  ++show_count;
  return ok();
}

Status MemoryWindow::unminimize() {
  calls.push_back("unminimize");
  minimized = false;
  return ok();
}

Status MemoryWindow::focus() {
  calls.push_back("focus");
  ++focus_count;
  return ok();
}

Status MemoryWindow::add_sidebar_material() {
  calls.push_back("add_sidebar_material");
  // A failure is still logged, and `has_sidebar_material` stays false.
  if (sidebar_material_error) return fail(*sidebar_material_error);
  has_sidebar_material = true;
  return ok();
}

// The constructing thread becomes the main thread for `on_main_thread`.
MemoryApp::MemoryApp(MemoryPaths paths)
    : main_thread_(std::this_thread::get_id()), paths_(std::move(paths)) {}

MemoryApp::~MemoryApp() {
  // The loop is ended before joining, so workers still running get a failure when they post
  // instead of queuing tasks that nothing would run.
  end_loop();
  for (auto& worker : workers_) worker.join();
}

Status MemoryApp::post_to_main(std::function<void()> task) {
  // On the main thread the task runs inline once the loop is found open. The lock is released
  // first, so a task that posts again does not deadlock on the non-recursive mutex.
  if (on_main_thread()) {
    {
      std::lock_guard lock(queue_mutex_);
      if (loop_ended_) return fail("the event loop has ended");
    }
    task();
    return ok();
  }
  std::lock_guard lock(queue_mutex_);
  if (loop_ended_) return fail("the event loop has ended");
  queue_.push_back(std::move(task));
  queue_changed_.notify_all();
  return ok();
}

Status MemoryApp::spawn_task(std::function<void()> task) {
  // The thread starts right away and is kept only so the destructor can join it.
  workers_.emplace_back(std::move(task));
  return ok();
}

Status MemoryApp::open_url(const std::string& url) {
  if (open_url_error) return fail(*open_url_error);
  opened_urls.push_back(url);
  return ok();
}

Result<Window*> MemoryApp::create_window(const config::WindowDefinition& definition,
                                         std::vector<DocumentStartScript> scripts) {
  // A preset error fails the call before anything is built or stored.
  if (create_window_error) return fail(*create_window_error);
  auto window = std::make_unique<MemoryWindow>(
      definition, std::move(scripts), config::embedded_url(definition.start_page));
  // Each window copies the app's sidebar error when it is created; changing the app field later
  // does not reach windows that already exist.
  window->sidebar_material_error = sidebar_material_error;
  Window* created = window.get();
  // Windows are keyed by label, so a second window with the same label takes the first one's place
  // in the map.
  windows_[std::string(definition.label)] = std::move(window);
  return created;
}

Webview* MemoryApp::webview(std::string_view label) {
  auto* found = window(label);
  return found ? &found->webview() : nullptr;
}

MemoryWindow* MemoryApp::window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Tasks are taken one at a time and run with the lock released, so tasks they queue run in the
// same call. For example, one task that posts two more makes this return 3.
int MemoryApp::run_pending() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(queue_mutex_);
      if (queue_.empty()) return ran;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
    ++ran;
  }
}

int MemoryApp::run_pending_for(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(queue_mutex_);
    // The wait ends early as soon as the queue holds a task; on timeout the queue is run anyway,
    // and may run nothing.
    queue_changed_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
  }
  return run_pending();
}

void MemoryApp::end_loop() {
  std::lock_guard lock(queue_mutex_);
  loop_ended_ = true;
  // Queued tasks are dropped without running.
  queue_.clear();
}

}  // namespace kestrimo::shell::memory
