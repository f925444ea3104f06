#pragma once
// An in-memory window shell for tests: no display, no toolkit. It records
// what the application asked of it (windows and webviews created with their
// options, scripts, navigations, zoom, frames, shows and hides, the menu,
// opened URLs) and lets a test play the platform:
//
// - the event loop: tasks posted from other threads, the answers of the URL
//   opener and of script evaluation, and window events wait in a queue until
//   `run_pending` runs them on the test's thread, which is the main thread;
// - time: timers fire only when the test calls `advance`, deterministically,
//   in the order they fall due; nothing sleeps;
// - the worker pool: tasks given to `spawn_task` wait until `run_tasks`
//   runs each on a thread of its own;
// - the page: page loads, titles, new-window requests, navigation decisions
//   and bridge calls (`call`), whose answer the test inspects;
// - the user: window events;
// - exit: the exit request with its holds, then the exit.
//
// Handle calls take one lock and run inline, so worker threads may call
// them. Faults are injected per operation through the `errors` maps.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/memory/memory_core.h"
#include "shell/memory/memory_webview.h"
#include "shell/memory/memory_window.h"
#include "shell/shell.h"

namespace kestrimo::shell::memory {

struct MemoryPaths final : public PathService {
  Result<std::filesystem::path> resource = fail("no resource directory");
  Result<std::filesystem::path> data = fail("no data directory");
  Result<std::filesystem::path> log = fail("no log directory");
  Result<std::filesystem::path> cache = fail("no cache directory");
  Result<std::filesystem::path> home = fail("no home directory");

  Result<std::filesystem::path> resource_dir() const override { return resource; }
  Result<std::filesystem::path> app_data_dir() const override { return data; }
  Result<std::filesystem::path> app_log_dir() const override { return log; }
  Result<std::filesystem::path> app_cache_dir() const override { return cache; }
  Result<std::filesystem::path> home_dir() const override { return home; }
};

// One bridge call as the page sees it: its answer once given. Any thread.
class PageCall final : public Answer::Channel {
 public:
  void send(Result<std::string> outcome) override;
  bool settled() const;
  // The JSON value or the rejection message; nullopt while unsettled.
  std::optional<Result<std::string>> outcome() const;
  // How often the channel was answered (the Answer lets one through).
  int answers() const;

 private:
  mutable std::mutex mutex_;
  std::optional<Result<std::string>> outcome_;
  int answers_ = 0;
};

class MemoryApp final : public App, public std::enable_shared_from_this<MemoryApp> {
 public:
  // The constructing thread is the main thread. Own it by shared pointer:
  // handlers receive it as their AppHandle.
  explicit MemoryApp(MemoryPaths paths = {});
  // Ends the loop.
  ~MemoryApp() override;

  // The shell interface.
  Status post_to_main(std::function<void()> task) override;
  Status spawn_task(std::function<void()> task) override;
  Result<Subscription> add_timer(std::chrono::milliseconds interval, std::function<bool()> tick) override;
  StateRegistry& state() override { return state_; }
  const PathService& paths() const override { return paths_; }
  void open_url(const std::string& url, std::function<void(Status)> done) override;
  Result<WindowRef> create_window(WindowOptions window, WebviewOptions webview) override;
  WebviewRef webview(std::string_view label) override;
  WindowRef window(std::string_view label) override;
  void request_exit() override;
  Result<std::unique_ptr<ExitHold>> hold_exit() override;

  // --- Building, as the backend does: keeps the options and handlers and
  // builds the menu (its error is returned).
  Status install(AppOptions options, Handlers handlers);
  // Runs the setup handler, as when the loop reports ready.
  Status run_setup();
  const AppOptions& options() const { return options_; }
  const std::optional<Menu>& menu() const { return menu_; }

  // A window whose main webview shares its label, on `url`, with the bridge
  // and default options otherwise.
  Result<WindowRef> add_window(const std::string& label, const std::string& url);

  // --- Typed lookups for tests.
  std::shared_ptr<MemoryWindow> memory_window(std::string_view label) const;
  std::shared_ptr<MemoryWebview> memory_webview(std::string_view label) const;

  // --- The event loop.
  // Runs the queued main-thread tasks (and any they queue). Returns how many ran.
  int run_pending();
  // How many tasks wait in the queue.
  int queued() const;
  // Waits up to `timeout` (real time) for a queued task, then runs the queue.
  int run_pending_for(std::chrono::milliseconds timeout);
  // From now on posting, timers and handle calls from other threads fail, as
  // after the event loop has ended; queued tasks and timers are dropped.
  void end_loop();
  bool loop_ended() const { return core_->loop_ended; }

  // --- Time.
  // The shell's clock: starts at an arbitrary point and moves only with advance.
  std::chrono::steady_clock::time_point now() const;
  // Moves the clock by `by`, firing every timer that falls due on the way,
  // earliest first (ties in the order the timers were added).
  void advance(std::chrono::milliseconds by);
  int timer_count() const;

  // --- Workers. Starts every task given to spawn_task on its own thread
  // and joins them; again for tasks they spawn. Returns how many ran.
  int run_tasks();
  int queued_tasks() const;

  // --- The page.
  // The webview's navigation hook, as for a link click; true without one.
  bool decide_navigation(Webview& webview, const std::string& url);
  // A page-load event: the URL becomes the webview's, its hook runs, then
  // the application's page-load handler.
  void fire_page_load(Webview& webview, PageLoadEvent event, const std::string& url);
  // Started then Finished, if the navigation hook lets the load go ahead.
  bool load(Webview& webview, const std::string& url);
  void fire_title(Webview& webview, const std::string& title);
  void fire_new_window(Webview& webview, const std::string& url);
  void fire_web_process_terminated(Webview& webview);
  // A bridge call from the top document of `caller`, made by a document at
  // `page_url` (by default the webview's current URL), delivered to the
  // invoke handler now. A webview without the bridge cannot call: the answer
  // is a rejection and the handler hears nothing.
  std::shared_ptr<PageCall> call(const WebviewRef& caller, std::string command, std::string arguments_json,
                                 std::optional<std::string> page_url = std::nullopt);

  // --- The user and the system.
  void fire_menu_event(const std::string& id);
  void fire_run_event(const RunEvent& event);

  // --- Exit.
  // The exit request as the shell carries it out: every window hidden at
  // once, then ExitRequested to the run-event handler. Holds may be taken
  // from then on. A second request while exiting changes nothing.
  void deliver_exit_request();
  int exit_holds() const { return holds_->load(); }
  bool exiting() const { return exiting_; }
  // The end of the loop, then Exit to the run-event handler.
  void deliver_exit();

  // Recorded.
  std::vector<std::string> opened_urls;
  int exit_requests() const { return exit_requests_.load(); }
  // Operation name ("create_window", "open_url", "spawn_task",
  // ...) -> failure.
  Faults errors;
  // Given to every window created from now on, as its `errors`.
  Faults window_errors;

 private:
  struct Timer {
    std::chrono::milliseconds interval;
    std::chrono::milliseconds due;
    std::function<bool()> tick;
    bool running = false;
    bool removed = false;
  };

  AppHandle self();
  std::optional<std::string> fault_of(std::string_view operation) const;

  std::shared_ptr<Core> core_ = std::make_shared<Core>();
  StateRegistry state_;
  MemoryPaths paths_;
  AppOptions options_;
  Handlers handlers_;
  std::optional<Menu> menu_;

  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
  std::chrono::milliseconds elapsed_{0};
  std::map<std::uint64_t, Timer> timers_;
  std::uint64_t next_timer_ = 0;

  mutable std::mutex tasks_mutex_;
  std::vector<std::function<void()>> tasks_;

  std::atomic<int> exit_requests_{0};
  bool exiting_ = false;
  std::shared_ptr<std::atomic<int>> holds_ = std::make_shared<std::atomic<int>>(0);
};

// A backend over MemoryApp: builds the application from the options and
// handlers (a menu error is returned), runs setup (a failure prints "Failed
// to setup app: …" and gives status 1), then hands the running application to
// `while_running` and returns 0.
class MemoryBackend final : public Backend {
 public:
  MemoryBackend(MemoryPaths paths, std::function<void(MemoryApp&)> while_running);
  Result<int> run(AppOptions options, Handlers handlers) override;

  // The application of the last run, for inspection afterwards.
  std::shared_ptr<MemoryApp> app;

 private:
  MemoryPaths paths_;
  std::function<void(MemoryApp&)> while_running_;
};

}  // namespace kestrimo::shell::memory
