/*
 * Window and webview handles that any thread may call, each forwarding to a core object that lives
 * on the main thread. A handle keeps a shared slot whose `core` pointer is null once the core is
 * gone. run_on_core runs an operation in place when already on the main thread, and otherwise
 * hands it to call_on_main on the main-thread queue and returns that call's result. Calls that
 * report through a callback post a task instead, and wrap the callback in a shared DoneOnce so
 * that it is called once even if the task is dropped. A null slot or a closed queue becomes an
 * error, except for close, which treats an already closed webview as success.
 */
#include "shell/gtk/handles.h"

#include <utility>

#include "glib/call_on_main.h"

namespace kestrimo::shell::gtk {

namespace {

// The slot is taken as a shared pointer so that a task can copy it and keep it alive after the
// handle is gone; `closed_message` is copied into the task as a view, which holds because it
// refers to a constant text.
template <class T, class Core>
Result<T> run_on_core(glib::MainThreadQueue& queue, const std::shared_ptr<CoreSlot<Core>>& slot,
                      std::string_view closed_message,  // a constant text of the shell
                      std::function<Result<T>(Core&)> operation) {
  // On the main thread, where the bridge's commands and every handler run,
  // at once: no task to build for a call that would run it in place anyway.
  if (glib::MainThreadQueue::on_main_thread()) {
    // The queue is checked before the slot, so once the main loop has stopped, its message is
    // reported even for a webview or window that still exists.
    if (queue.closed()) return fail(queue.closed_message());
    if (slot->core == nullptr) return fail(std::string(closed_message));
    return operation(*slot->core);
  }
  return glib::call_on_main<T>(
      queue, [slot, closed_message, operation = std::move(operation)]() -> Result<T> {
        // The core is checked again inside the task, since it can be cleared between posting and
        // running.
        if (slot->core == nullptr) return fail(std::string(closed_message));
        return operation(*slot->core);
      });
}

// Calls `done` once: with the outcome, or with kLoopEnded when the task that
// would have answered is dropped unrun.
class DoneOnce {
 public:
  // The wrapped callback may be empty; call then does nothing.
  explicit DoneOnce(std::function<void(Result<std::string>)> done) : done_(std::move(done)) {}
  DoneOnce(const DoneOnce&) = delete;
  DoneOnce& operator=(const DoneOnce&) = delete;
  // Runs when the last shared owner lets go. If the task or WebKit's callback was dropped without
  // calling, the caller still hears kLoopEnded; after a real call `done_` is null, so this does
  // nothing.
  ~DoneOnce() { call(fail(std::string(kLoopEnded))); }
  void call(Result<std::string> outcome) {
    // The callback is taken out before it runs, so a second or re-entrant call finds nothing to
    // call.
    if (auto done = std::exchange(done_, nullptr)) done(std::move(outcome));
  }

 private:
  std::function<void(Result<std::string>)> done_;
};

}  // namespace

// ---------------------------------------------------------------------------
// WebviewHandle

WebviewHandle::WebviewHandle(std::string label, std::shared_ptr<glib::MainThreadQueue> queue,
                             std::shared_ptr<WebviewSlot> slot)
    : label_(std::move(label)), queue_(std::move(queue)), slot_(std::move(slot)) {}

template <class T>
Result<T> WebviewHandle::on_core(std::function<Result<T>(WebviewCore&)> operation) const {
  return run_on_core<T>(*queue_, slot_, kClosedWebview, std::move(operation));
}

Result<WindowRef> WebviewHandle::window() const {
  if (is_closed()) return fail(std::string(kClosedWebview));
  // The window is held weakly; once it has gone, this reports the same closed-webview error as a
  // closed handle does.
  if (auto window = window_.lock()) return window;
  return fail(std::string(kClosedWebview));
}

Result<std::string> WebviewHandle::url() const {
  return on_core<std::string>([](WebviewCore& core) { return core.url(); });
}

Status WebviewHandle::navigate(const std::string& url) {
  // The lambda holds `url` by reference, which relies on on_core returning only after the
  // operation has run or been refused.
  return on_core<void>([&url](WebviewCore& core) { return core.navigate(url); });
}

Status WebviewHandle::evaluate_script(const std::string& script) {
  return on_core<void>([&script](WebviewCore& core) { return core.evaluate_script(script); });
}

void WebviewHandle::evaluate_script_with_result(const std::string& script,
                                                std::function<void(Result<std::string>)> done) {
  // Shared between the posted task and the core's completion callback, so whichever of them lets
  // go last decides whether kLoopEnded is sent.
  auto once = std::make_shared<DoneOnce>(std::move(done));
  // The script is copied into the task, because the task runs after this call has returned.
  Status posted = queue_->post([slot = slot_, script, once] {
    if (slot->core == nullptr) {
      once->call(fail(std::string(kClosedWebview)));
      return;
    }
    slot->core->evaluate_script_with_result(
        script, [once](Result<std::string> outcome) { once->call(std::move(outcome)); });
  });
  // Nothing runs on the main thread any more: the caller hears it here.
  if (!posted) once->call(fail(posted.error()));
}

Status WebviewHandle::focus() {
  return on_core<void>([](WebviewCore& core) { return core.focus(); });
}

void WebviewHandle::when_painted(std::function<void(Status)> done) {
  // The DoneOnce machinery is reused by carrying the Status as a Result<std::string>, and it is
  // turned back into a Status here; an empty `done` is skipped.
  auto once = std::make_shared<DoneOnce>([done = std::move(done)](Result<std::string> outcome) {
    if (done) done(outcome ? ok() : Status(fail(outcome.error())));
  });
  Status posted = queue_->post([slot = slot_, once] {
    if (slot->core == nullptr) {
      once->call(fail(std::string(kClosedWebview)));
      return;
    }
    slot->core->when_painted([once](Status painted) {
      // Success carries no text, only the ok state.
      once->call(painted ? Result<std::string>("") : Result<std::string>(fail(painted.error())));
    });
  });
  if (!posted) once->call(fail(posted.error()));
}

Status WebviewHandle::set_zoom(double factor) {
  return on_core<void>([factor](WebviewCore& core) { return core.set_zoom(factor); });
}

Result<double> WebviewHandle::zoom() const {
  return on_core<double>([](WebviewCore& core) -> Result<double> { return core.zoom(); });
}

Status WebviewHandle::set_position(Point position) {
  return on_core<void>([position](WebviewCore& core) { return core.set_position(position); });
}

Status WebviewHandle::set_size(Size size) {
  return on_core<void>([size](WebviewCore& core) { return core.set_size(size); });
}

Result<Rect> WebviewHandle::bounds() const {
  return on_core<Rect>([](WebviewCore& core) { return core.bounds(); });
}

Status WebviewHandle::show() {
  return on_core<void>([](WebviewCore& core) { return core.show(); });
}

Status WebviewHandle::hide() {
  return on_core<void>([](WebviewCore& core) { return core.hide(); });
}

Result<bool> WebviewHandle::is_visible() const {
  return on_core<bool>([](WebviewCore& core) -> Result<bool> { return core.is_visible(); });
}

Status WebviewHandle::close() {
  // Closing twice is no error: a closed webview has nothing left to close.
  if (is_closed()) return ok();
  // The core is closed through its own window, which owns it.
  Status closed = on_core<void>([](WebviewCore& core) -> Status {
    core.window().close_webview(core);
    return ok();
  });
  // The core can vanish between the is_closed check and the task; that race reads as a webview
  // already closed, while other errors, such as a stopped queue, are passed on.
  if (!closed && closed.error() == kClosedWebview) return ok();
  return closed;
}

// ---------------------------------------------------------------------------
// WindowHandle

WindowHandle::WindowHandle(std::string label, std::shared_ptr<glib::MainThreadQueue> queue,
                           std::shared_ptr<WindowSlot> slot, WebviewRef main_webview)
    : label_(std::move(label)),
      queue_(std::move(queue)),
      slot_(std::move(slot)),
      main_webview_(std::move(main_webview)) {}

template <class T>
Result<T> WindowHandle::on_core(std::function<Result<T>(WindowCore&)> operation) const {
  return run_on_core<T>(*queue_, slot_, kClosedWindow, std::move(operation));
}

Result<WebviewRef> WindowHandle::add_child_webview(WebviewOptions options, Point position, Size size) {
  // `options` is captured by reference and moved into the core, which again relies on on_core
  // finishing before this call returns.
  return on_core<WebviewRef>([&](WindowCore& core) {
    return core.add_child_webview(std::move(options), position, size);
  });
}

Status WindowHandle::show() { return on_core_status([](WindowCore& core) { return core.show(); }); }
Status WindowHandle::hide() { return on_core_status([](WindowCore& core) { return core.hide(); }); }
Status WindowHandle::focus() { return on_core_status([](WindowCore& core) { return core.focus(); }); }
Status WindowHandle::minimize() {
  return on_core_status([](WindowCore& core) { return core.minimize(); });
}
Status WindowHandle::unminimize() {
  return on_core_status([](WindowCore& core) { return core.unminimize(); });
}
Status WindowHandle::maximize() {
  return on_core_status([](WindowCore& core) { return core.maximize(); });
}
Status WindowHandle::unmaximize() {
  return on_core_status([](WindowCore& core) { return core.unmaximize(); });
}
Status WindowHandle::toggle_maximize() {
  return on_core_status([](WindowCore& core) { return core.toggle_maximize(); });
}
Status WindowHandle::set_fullscreen(bool fullscreen) {
  return on_core_status([fullscreen](WindowCore& core) { return core.set_fullscreen(fullscreen); });
}
Result<WindowState> WindowHandle::state() const {
  return on_core<WindowState>([](WindowCore& core) -> Result<WindowState> { return core.state(); });
}
Result<bool> WindowHandle::is_fullscreen() const {
  // Derived from the full window state rather than from a dedicated core call.
  return on_core<bool>([](WindowCore& core) -> Result<bool> { return core.state().fullscreen; });
}
Result<bool> WindowHandle::is_resizable() const {
  return on_core<bool>([](WindowCore& core) -> Result<bool> { return core.is_resizable(); });
}
Status WindowHandle::set_theme(Theme theme) {
  return on_core_status([theme](WindowCore& core) { return core.set_theme(theme); });
}

Status WindowHandle::set_button_geometry(ButtonGeometry geometry) {
  return on_core_status([geometry](WindowCore& core) { return core.set_button_geometry(geometry); });
}
Status WindowHandle::request_close() {
  return on_core_status([](WindowCore& core) { return core.request_close(); });
}
Status WindowHandle::show_notice(Notice notice) {
  return on_core_status([notice = std::move(notice)](WindowCore& core) { return core.show_notice(notice); });
}
Status WindowHandle::hide_notice() {
  return on_core_status([](WindowCore& core) { return core.hide_notice(); });
}
Result<PixelSize> WindowHandle::inner_size() const {
  return on_core<PixelSize>([](WindowCore& core) -> Result<PixelSize> { return core.inner_size(); });
}
Result<double> WindowHandle::scale_factor() const {
  return on_core<double>([](WindowCore& core) -> Result<double> { return core.scale_factor(); });
}
Result<Rect> WindowHandle::frame() const {
  return on_core<Rect>([](WindowCore& core) -> Result<Rect> { return core.frame(); });
}
Status WindowHandle::set_frame(Rect frame) {
  return on_core_status([frame](WindowCore& core) { return core.set_frame(frame); });
}
Result<Size> WindowHandle::min_size() const {
  return on_core<Size>([](WindowCore& core) -> Result<Size> { return core.min_size(); });
}
Result<std::optional<Size>> WindowHandle::max_size() const {
  return on_core<std::optional<Size>>(
      [](WindowCore& core) -> Result<std::optional<Size>> { return core.max_size(); });
}
Status WindowHandle::start_dragging() {
  return on_core_status([](WindowCore& core) { return core.start_dragging(); });
}
Status WindowHandle::begin_resize_drag(WindowEdge edge) {
  return on_core_status([edge](WindowCore& core) { return core.begin_resize_drag(edge); });
}

// Returns an empty Subscription when called off the main thread or after the core has gone.
Subscription WindowHandle::subscribe(std::function<void(const WindowEvent&)> handler) {
  // Subscriptions belong to the main thread; elsewhere there is nothing to
  // subscribe to.
  if (!glib::MainThreadQueue::on_main_thread() || slot_->core == nullptr) return {};
  return slot_->core->subscribe(std::move(handler));
}

// Yields null for any Window that is not a WindowHandle, and otherwise whatever core the handle
// reports.
WindowCore* window_core(const Window& window) {
  const auto* handle = dynamic_cast<const WindowHandle*>(&window);
  return handle != nullptr ? handle->core() : nullptr;
}

}  // namespace kestrimo::shell::gtk
