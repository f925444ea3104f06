/*
 * An application driven entirely by explicit calls: run_pending drains the main-thread queue,
 * advance moves a virtual clock and fires due timers in order, and run_tasks runs spawned tasks on
 * threads. Windows, webviews and the queue live in the shared core under its lock, and faults set
 * in `errors` make named operations fail. end_loop, also run by the destructor, stops queueing and
 * drops pending tasks and idle timers outside every lock.
 */
#include "shell/memory/memory_shell.h"

namespace kestrimo::shell::memory {
namespace {

// Each hold raises the shared counter when made and lowers it when destroyed, so the counter is
// the number of live holds; the shared_ptr keeps the counter alive even if the application goes
// first.
class MemoryExitHold final : public ExitHold {
 public:
  explicit MemoryExitHold(std::shared_ptr<std::atomic<int>> holds) : holds_(std::move(holds)) { ++*holds_; }
  ~MemoryExitHold() override { --*holds_; }
  MemoryExitHold(const MemoryExitHold&) = delete;
  MemoryExitHold& operator=(const MemoryExitHold&) = delete;

 private:
  std::shared_ptr<std::atomic<int>> holds_;
};

}  // namespace

MemoryApp::MemoryApp(MemoryPaths paths) : paths_(std::move(paths)) {}

MemoryApp::~MemoryApp() {
  // The loop is ended first, so nothing queued runs while the windows are torn down.
  end_loop();
  // Windows hold the core and the core holds the windows: the application
  // going ends that circle. Handles still held elsewhere report closed.
  std::map<std::string, std::shared_ptr<MemoryWindow>, std::less<>> windows;
  {
    auto lock = core_->lock();
    // Swapped out under the lock so that each destroy() below runs with the core's lock released.
    windows.swap(core_->windows);
  }
  for (auto& [label, window] : windows) window->destroy();
}

AppHandle MemoryApp::self() { return shared_from_this(); }

std::optional<std::string> MemoryApp::fault_of(std::string_view operation) const {
  auto lock = core_->lock();
  return fault(errors, operation);
}

Status MemoryApp::post_to_main(std::function<void()> task) {
  // On the main thread the task runs inline, unless the loop has ended; from other threads it is
  // queued, and enqueue reports failure once the loop has ended.
  if (core_->on_main_thread()) {
    if (core_->loop_ended) return fail(std::string(kLoopEnded));
    task();
    return ok();
  }
  if (!core_->enqueue(std::move(task))) return fail(std::string(kLoopEnded));
  return ok();
}

Status MemoryApp::spawn_task(std::function<void()> task) {
  if (auto error = fault_of("spawn_task")) return fail(*error);
  std::lock_guard lock(tasks_mutex_);
  tasks_.push_back(std::move(task));
  return ok();
}

int MemoryApp::run_tasks() {
  int ran = 0;
  // Tasks may spawn more tasks, so batches are taken until none is left; each batch runs one
  // thread per task, all joined before the next, and the count covers every batch.
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(tasks_mutex_);
      batch.swap(tasks_);
    }
    if (batch.empty()) return ran;
    std::vector<std::thread> workers;
    for (auto& task : batch) workers.emplace_back(std::move(task));
    for (auto& worker : workers) worker.join();
    ran += static_cast<int>(batch.size());
  }
}

int MemoryApp::queued_tasks() const {
  std::lock_guard lock(tasks_mutex_);
  return static_cast<int>(tasks_.size());
}

Result<Subscription> MemoryApp::add_timer(std::chrono::milliseconds interval, std::function<bool()> tick) {
  auto lock = core_->lock();
  if (core_->loop_ended) return fail(std::string(kLoopEnded));
  if (auto error = fault(errors, "add_timer")) return fail(*error);
  const std::uint64_t id = next_timer_++;
  timers_[id] = Timer{.interval = interval, .due = elapsed_ + interval, .tick = std::move(tick)};
  // Removing a timer that has ended already, or removing it from inside its
  // own tick, is harmless.
  return Subscription([weak = weak_from_this(), id] {
    auto app = weak.lock();
    if (!app) return;
    // Declared outside the locked scope so the removed tick is destroyed only after the lock is
    // released.
    std::function<bool()> removed;
    {
      auto lock = app->core_->lock();
      auto it = app->timers_.find(id);
      if (it == app->timers_.end()) return;
      // A running timer has no tick stored; it is only marked, and advance erases it when the tick
      // returns.
      if (it->second.running) {
        it->second.removed = true;
        return;
      }
      removed = std::move(it->second.tick);
      app->timers_.erase(it);
    }
  });
}

std::chrono::steady_clock::time_point MemoryApp::now() const {
  auto lock = core_->lock();
  return epoch_ + elapsed_;
}

int MemoryApp::timer_count() const {
  auto lock = core_->lock();
  return static_cast<int>(timers_.size());
}

void MemoryApp::advance(std::chrono::milliseconds by) {
  auto lock = core_->lock();
  const auto target = elapsed_ + by;
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      // Picks the earliest timer due by the target; on equal due times the lowest id wins, so
      // timers added earlier fire first.
      if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    }
    if (next == timers_.end()) break;
    const std::uint64_t id = next->first;
    elapsed_ = next->second.due;
    next->second.running = true;
    std::function<bool()> tick = std::move(next->second.tick);
    // The tick runs without the lock, so it can call back into the application, add timers or drop
    // its own subscription.
    lock.unlock();
    const bool again = tick();
    lock.lock();
    // The entry is still there: removal only marks a running timer, and end_loop skips running
    // ones.
    auto it = timers_.find(id);
    it->second.running = false;
    if (again && !it->second.removed && !core_->loop_ended) {
      it->second.tick = std::move(tick);
      // Rescheduled from its due time, not the clock: with interval 10 and advance(35) from zero
      // it fires at 10, 20 and 30, then the clock is set to 35.
      it->second.due += it->second.interval;
      continue;
    }
    timers_.erase(it);
    // The tick (and whatever it owns) goes outside the lock: its owner may
    // drop its subscription on the way.
    lock.unlock();
    tick = nullptr;
    lock.lock();
  }
  elapsed_ = target;
}

void MemoryApp::open_url(const std::string& url, std::function<void(Status)> done) {
  Status status = ok();
  {
    auto lock = core_->lock();
    opened_urls.push_back(url);
    if (auto error = fault(errors, "open_url")) status = fail(*error);
  }
  // The opener answers later, on the main thread; after the end of the
  // loop it never does.
  if (done) (void)core_->enqueue([done = std::move(done), status] { done(status); });
}

Result<WindowRef> MemoryApp::create_window(WindowOptions window_options, WebviewOptions webview_options) {
  auto lock = core_->lock();
  if (auto error = fault(errors, "create_window")) return fail(*error);
  // A webview label counts as taken only while its weak entry points to a live webview, so an
  // expired entry is overwritten below.
  if (core_->windows.contains(window_options.label)) {
    return fail("a window labelled `" + window_options.label + "` exists already");
  }
  if (auto taken = core_->webviews.find(webview_options.label);
      taken != core_->webviews.end() && !taken->second.expired()) {
    return fail("a webview labelled `" + webview_options.label + "` exists already");
  }
  auto window = std::make_shared<MemoryWindow>(core_, std::move(window_options));
  window->errors = window_errors;
  window->attach_main_webview(std::move(webview_options));
  core_->windows[window->label()] = window;
  core_->webviews[window->main_webview()->label()] = window->memory_main_webview();
  return WindowRef(window);
}

Result<WindowRef> MemoryApp::add_window(const std::string& label, const std::string& url) {
  WindowOptions window;
  window.label = label;
  WebviewOptions webview;
  webview.label = label;
  webview.url = url;
  webview.bridge = true;
  return create_window(std::move(window), std::move(webview));
}

std::shared_ptr<MemoryWindow> MemoryApp::memory_window(std::string_view label) const {
  auto lock = core_->lock();
  auto it = core_->windows.find(label);
  return it == core_->windows.end() ? nullptr : it->second;
}

std::shared_ptr<MemoryWebview> MemoryApp::memory_webview(std::string_view label) const {
  auto lock = core_->lock();
  auto it = core_->webviews.find(label);
  return it == core_->webviews.end() ? nullptr : it->second.lock();
}

WebviewRef MemoryApp::webview(std::string_view label) { return memory_webview(label); }

WindowRef MemoryApp::window(std::string_view label) { return memory_window(label); }

void MemoryApp::request_exit() { ++exit_requests_; }

Result<std::unique_ptr<ExitHold>> MemoryApp::hold_exit() {
  // Holds can be taken only while exiting and before the loop has ended.
  if (!exiting_ || core_->loop_ended) return fail("the application is not exiting");
  return std::unique_ptr<ExitHold>(std::make_unique<MemoryExitHold>(holds_));
}

int MemoryApp::run_pending() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      // Popped one at a time and run outside the queue lock, so a task can queue more and those
      // run in the same call.
      std::lock_guard lock(core_->queue_mutex);
      if (core_->queue.empty()) return ran;
      task = std::move(core_->queue.front());
      core_->queue.pop_front();
    }
    task();
    ++ran;
  }
}

int MemoryApp::queued() const {
  std::lock_guard lock(core_->queue_mutex);
  return static_cast<int>(core_->queue.size());
}

int MemoryApp::run_pending_for(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(core_->queue_mutex);
    // Waits until the queue has something or the timeout passes, then drains it; with nothing
    // queued it returns 0 after the full timeout.
    core_->queue_changed.wait_for(lock, timeout, [&] { return !core_->queue.empty(); });
  }
  return run_pending();
}

// loop_ended is set under the queue lock, so no enqueue slips in after the swap; running timers
// are left for advance to erase.
void MemoryApp::end_loop() {
  std::deque<std::function<void()>> dropped_tasks;
  std::map<std::uint64_t, Timer> dropped_timers;
  {
    std::lock_guard lock(core_->queue_mutex);
    core_->loop_ended = true;
    dropped_tasks.swap(core_->queue);
  }
  {
    auto lock = core_->lock();
    for (auto it = timers_.begin(); it != timers_.end();) {
      if (it->second.running) {
        ++it;
        continue;
      }
      dropped_timers.insert(timers_.extract(it++));
    }
  }
  // Dropped outside every lock: what they own may call back in.
}

}  // namespace kestrimo::shell::memory
