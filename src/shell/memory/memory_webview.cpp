/*
 * Every handle call takes the application's recursive lock, then goes through `begin`. `begin`
 * rejects closed webviews and off-thread calls after the loop has ended, logs
 * "<label>.<operation>" in the owning window's log and applies any preset fault; state changes
 * only after that. Placement and visibility calls go through `begin_child`, which fails for the
 * main webview because it has no bounds of its own. The webview holds its window weakly, and
 * closing it removes its label from the application's registry. Two answers are deferred: script
 * results are queued on the main-thread queue, and paint waiters are held until the test calls
 * `paint`.
 */
#include "shell/memory/memory_webview.h"

#include "shell/memory/memory_window.h"

namespace kestrimo::shell::memory {

// `url_` reads `options_` after it has been moved in, which works because `options_` is declared
// before `url_`. No child bounds marks the main webview.
MemoryWebview::MemoryWebview(std::shared_ptr<Core> core, std::weak_ptr<MemoryWindow> window,
                             WebviewOptions options, std::optional<Rect> child_bounds)
    : core_(std::move(core)),
      window_(std::move(window)),
      options_(std::move(options)),
      url_(options_.url),
      child_bounds_(child_bounds) {}

Status MemoryWebview::begin(std::string_view operation) const {
  // The closed check comes first, so a call on a closed webview records nothing. Otherwise the
  // call is recorded even when its fault then fails it.
  if (auto entered = core_->enter(closed_, kClosedWebview); !entered) return entered;
  // If the window is gone, nothing is logged. `record` takes the lock again, which the recursive
  // mutex allows because callers already hold it.
  if (auto window = window_.lock()) window->record(label() + "." + std::string(operation));
  if (auto error = fault(errors, operation)) return fail(*error);
  return ok();
}

Status MemoryWebview::begin_child(std::string_view operation) const {
  // The child check runs after `begin`, so a child-only call on the main webview is still logged,
  // and a preset fault wins over the "fills its window" failure.
  if (auto begun = begin(operation); !begun) return begun;
  if (!is_child()) return fail("the main webview fills its window");
  return ok();
}

Result<WindowRef> MemoryWebview::window() const {
  auto lock = core_->lock();
  // This call is neither logged nor faulted. It fails with the window's closed text when the
  // window is gone or closed.
  if (auto entered = core_->enter(closed_, kClosedWebview); !entered) return fail(entered.error());
  auto window = window_.lock();
  if (!window || window->is_closed()) return fail(std::string(kClosedWindow));
  return WindowRef(window);
}

bool MemoryWebview::is_closed() const {
  auto lock = core_->lock();
  return closed_;
}

Result<std::string> MemoryWebview::url() const {
  auto lock = core_->lock();
  if (auto begun = begin("url"); !begun) return fail(begun.error());
  return url_;
}

std::string MemoryWebview::current_url() const {
  auto lock = core_->lock();
  return url_;
}

void MemoryWebview::set_current_url(std::string url) {
  auto lock = core_->lock();
  url_ = std::move(url);
}

Status MemoryWebview::navigate(const std::string& url) {
  auto lock = core_->lock();
  if (auto begun = begin("navigate"); !begun) return begun;
  navigations.push_back(url);
  url_ = url;
  return ok();
}

Status MemoryWebview::evaluate_script(const std::string& script) {
  auto lock = core_->lock();
  if (auto begun = begin("evaluate_script"); !begun) return begun;
  evaluated_scripts.push_back(script);
  return ok();
}

void MemoryWebview::evaluate_script_with_result(const std::string& script,
                                                std::function<void(Result<std::string>)> done) {
  auto lock = core_->lock();
  // The outcome is fixed now, under the lock, with "null" as the default. A failure from `begin`
  // also reaches `done` rather than being returned. `script_result` runs while the lock is held.
  Result<std::string> outcome = "null";
  if (auto begun = begin("evaluate_script_with_result"); !begun) {
    outcome = fail(begun.error());
  } else {
    evaluated_scripts.push_back(script);
    if (script_result) outcome = script_result(script);
  }
  // The page answers later, on the main thread; a loop that has ended
  // answers at once, as the real shell does.
  auto answer = [done = std::move(done), outcome]() mutable {
    if (done) done(std::move(outcome));
  };
  // `answer` is passed by copy, so the local lambda still holds `done` when `enqueue` refuses and
  // it has to run inline.
  if (!core_->enqueue(answer)) answer();
}

void MemoryWebview::when_painted(std::function<void(Status)> done) {
  auto lock = core_->lock();
  if (auto begun = begin("when_painted"); !begun) {
    // The lock is dropped before a failure is reported, so the callback runs without holding it.
    lock.unlock();
    if (done) done(begun);
    return;
  }
  paint_waiters_.push_back(std::move(done));
}

void MemoryWebview::paint() {
  std::vector<std::function<void(Status)>> waiters;
  Status outcome = ok();
  {
    auto lock = core_->lock();
    // The list is emptied under the lock and the callbacks run after unlocking. Waiters added from
    // inside a callback wait for the next `paint`.
    waiters = std::exchange(paint_waiters_, {});
    // A webview closed while waiters were pending answers all of them with the closed text.
    if (closed_) outcome = fail(std::string(kClosedWebview));
  }
  for (auto& waiter : waiters) {
    if (waiter) waiter(outcome);
  }
}

std::size_t MemoryWebview::paint_waiters() const {
  auto lock = core_->lock();
  return paint_waiters_.size();
}

Status MemoryWebview::focus() {
  auto lock = core_->lock();
  // Focus only checks, logs and applies its fault; it changes no state.
  return begin("focus");
}

Status MemoryWebview::set_zoom(double factor) {
  auto lock = core_->lock();
  if (auto begun = begin("set_zoom"); !begun) return begun;
  zoom_requests.push_back(factor);
  zoom_ = factor;
  return ok();
}

Result<double> MemoryWebview::zoom() const {
  auto lock = core_->lock();
  if (auto begun = begin("zoom"); !begun) return fail(begun.error());
  return zoom_;
}

Status MemoryWebview::set_position(Point position) {
  auto lock = core_->lock();
  if (auto begun = begin_child("set_position"); !begun) return begun;
  // `begin_child` has already ruled out the main webview, so `child_bounds_` holds a value here.
  child_bounds_->x = position.x;
  child_bounds_->y = position.y;
  return ok();
}

Status MemoryWebview::set_size(Size size) {
  auto lock = core_->lock();
  if (auto begun = begin_child("set_size"); !begun) return begun;
  child_bounds_->width = size.width;
  child_bounds_->height = size.height;
  return ok();
}

Result<Rect> MemoryWebview::bounds() const {
  auto lock = core_->lock();
  if (auto begun = begin_child("bounds"); !begun) return fail(begun.error());
  return *child_bounds_;
}

Status MemoryWebview::show() {
  auto lock = core_->lock();
  if (auto begun = begin_child("show"); !begun) return begun;
  visible_ = true;
  return ok();
}

Status MemoryWebview::hide() {
  auto lock = core_->lock();
  if (auto begun = begin_child("hide"); !begun) return begun;
  visible_ = false;
  return ok();
}

Result<bool> MemoryWebview::is_visible() const {
  auto lock = core_->lock();
  if (auto begun = begin_child("is_visible"); !begun) return fail(begun.error());
  return visible_;
}

Status MemoryWebview::close() {
  auto lock = core_->lock();
  // Closing twice succeeds without logging again. A preset fault on "close" leaves the webview
  // open.
  if (closed_) return ok();
  if (auto begun = begin("close"); !begun) return begun;
  closed_ = true;
  // Dropping the label lets a new child reuse it; the window's `children_` still holds this
  // object.
  core_->webviews.erase(label());
  return ok();
}

void MemoryWebview::close_with_window() {
  auto lock = core_->lock();
  // There is no `enter` check, so this still works after the loop has ended and from any thread.
  if (closed_) return;
  closed_ = true;
  core_->webviews.erase(label());
}

}  // namespace kestrimo::shell::memory
