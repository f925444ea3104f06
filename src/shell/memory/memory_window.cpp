/*
 * Keeps a window's state in public fields that tests read and preset, logs each handle call
 * through `begin`, and turns state changes into window events delivered later. `emit_later` queues
 * a task on the application's main-thread queue; when `run_pending` runs it, the task snapshots
 * the window's state and hands it to a copy of the subscriber list, called without the lock. Child
 * webviews are registered by label in the shared core and owned by the window. `destroy` sends
 * WillClose straight away, then closes every child and the main webview, clears subscribers and
 * removes the window from the core's registry. `attach_main_webview` must run once the window is
 * owned by a shared pointer, and before `destroy`.
 */
#include "shell/memory/memory_window.h"

#include <algorithm>
#include <cmath>

namespace kestrimo::shell::memory {

// A window starts focused only if it is also visible. Its frame starts at the origin unless a
// position is given: a size of 800x600 with no position gives {0, 0, 800, 600}.
MemoryWindow::MemoryWindow(std::shared_ptr<Core> core, WindowOptions options)
    : visible(options.visible),
      maximized(options.maximized),
      fullscreen(options.fullscreen),
      focused(options.visible && options.focused),
      resizable(options.resizable),
      theme(options.theme),
      frame_value{0, 0, options.size.width, options.size.height},
      core_(std::move(core)),
      options_(std::move(options)) {
  if (options_.position) {
    frame_value.x = options_.position->x;
    frame_value.y = options_.position->y;
  }
}

void MemoryWindow::attach_main_webview(WebviewOptions options) {
  // Before the window is owned by a shared pointer, `weak_from_this` is empty; the webview would
  // then log nothing and its `window()` would fail.
  main_webview_ = std::make_shared<MemoryWebview>(core_, weak_from_this(), std::move(options), std::nullopt);
}

// Callers hold the lock. The steps run in the same order as in the webview: closed or loop check,
// then logging, then the fault.
Status MemoryWindow::begin(std::string_view operation) const {
  if (auto entered = core_->enter(closed_, kClosedWindow); !entered) return entered;
  calls.emplace_back(operation);
  if (auto error = fault(errors, operation)) return fail(*error);
  return ok();
}

void MemoryWindow::record(std::string entry) const {
  // The lock is taken here as well because webviews call this from their own `begin`.
  auto lock = core_->lock();
  calls.push_back(std::move(entry));
}

bool MemoryWindow::is_closed() const {
  auto lock = core_->lock();
  return closed_;
}

// The state is read without checks or logging; queued events and `state()` use it.
WindowState MemoryWindow::current_state() const {
  auto lock = core_->lock();
  return WindowState{.maximized = maximized,
                     .minimized = minimized,
                     .fullscreen = fullscreen,
                     .focused = focused,
                     .visible = visible};
}

Result<WebviewRef> MemoryWindow::add_child_webview(WebviewOptions options, Point position, Size size) {
  auto lock = core_->lock();
  if (auto begun = begin("add_child_webview"); !begun) return fail(begun.error());
  // A label counts as taken only while a live webview holds it. Expired registry entries are
  // overwritten, so closed webviews free their labels.
  if (auto taken = core_->webviews.find(options.label);
      taken != core_->webviews.end() && !taken->second.expired()) {
    return fail("a webview labelled `" + options.label + "` exists already");
  }
  auto child = std::make_shared<MemoryWebview>(core_, weak_from_this(), std::move(options),
                                               Rect{position.x, position.y, size.width, size.height});
  core_->webviews[child->label()] = child;
  // `children_` holds the owning references; the registry keeps only weak ones.
  children_.push_back(child);
  return WebviewRef(child);
}

std::vector<std::shared_ptr<MemoryWebview>> MemoryWindow::children() const {
  auto lock = core_->lock();
  return children_;
}

Status MemoryWindow::show() {
  auto lock = core_->lock();
  if (auto begun = begin("show"); !begun) return begun;
  visible = true;
  return ok();
}

Status MemoryWindow::hide() {
  auto lock = core_->lock();
  if (auto begun = begin("hide"); !begun) return begun;
  visible = false;
  return ok();
}

Status MemoryWindow::focus() {
  auto lock = core_->lock();
  if (auto begun = begin("focus"); !begun) return begun;
  // The event fires only on a real change: focusing a focused window is logged but emits nothing.
  if (!focused) {
    focused = true;
    emit_later(WindowEvent::Kind::FocusChanged);
  }
  return ok();
}

Status MemoryWindow::minimize() {
  auto lock = core_->lock();
  if (auto begun = begin("minimize"); !begun) return begun;
  minimized = true;
  // Unlike `unminimize`, this emits StateChanged even when the window is already minimized.
  emit_later(WindowEvent::Kind::StateChanged);
  return ok();
}

Status MemoryWindow::unminimize() {
  auto lock = core_->lock();
  if (auto begun = begin("unminimize"); !begun) return begun;
  if (minimized) {
    minimized = false;
    emit_later(WindowEvent::Kind::StateChanged);
  }
  return ok();
}

Status MemoryWindow::maximize() {
  auto lock = core_->lock();
  if (auto begun = begin("maximize"); !begun) return begun;
  // The check comes after `begin`, so a refused maximize is still logged.
  if (!resizable || !options_.maximizable) return fail("the window cannot be maximized");
  maximized = true;
  emit_later(WindowEvent::Kind::StateChanged);
  return ok();
}

Status MemoryWindow::unmaximize() {
  auto lock = core_->lock();
  if (auto begun = begin("unmaximize"); !begun) return begun;
  maximized = false;
  // StateChanged is queued even when the window was not maximized.
  emit_later(WindowEvent::Kind::StateChanged);
  return ok();
}

Status MemoryWindow::toggle_maximize() {
  auto lock = core_->lock();
  if (auto begun = begin("toggle_maximize"); !begun) return begun;
  if (!resizable || !options_.maximizable) return fail("the window cannot be maximized");
  maximized = !maximized;
  emit_later(WindowEvent::Kind::StateChanged);
  return ok();
}

Status MemoryWindow::set_fullscreen(bool wanted) {
  auto lock = core_->lock();
  // The argument is part of the logged name, so the log tells entering and leaving fullscreen
  // apart, and a fault can target one of them.
  if (auto begun = begin(wanted ? "set_fullscreen(true)" : "set_fullscreen(false)"); !begun) {
    return begun;
  }
  if (fullscreen == wanted) return ok();
  // The two events are queued in order, Will… then StateChanged. Each reads the state only when it
  // is delivered, so both carry the new fullscreen value.
  emit_later(wanted ? WindowEvent::Kind::WillEnterFullscreen : WindowEvent::Kind::WillExitFullscreen);
  fullscreen = wanted;
  emit_later(WindowEvent::Kind::StateChanged);
  return ok();
}

Result<WindowState> MemoryWindow::state() const {
  auto lock = core_->lock();
  if (auto begun = begin("state"); !begun) return fail(begun.error());
  return current_state();
}

Result<bool> MemoryWindow::is_fullscreen() const {
  auto lock = core_->lock();
  if (auto begun = begin("is_fullscreen"); !begun) return fail(begun.error());
  return fullscreen;
}

Result<bool> MemoryWindow::is_resizable() const {
  auto lock = core_->lock();
  if (auto begun = begin("is_resizable"); !begun) return fail(begun.error());
  return resizable;
}

Status MemoryWindow::set_theme(Theme wanted) {
  auto lock = core_->lock();
  if (auto begun = begin(wanted == Theme::Dark ? "set_theme(dark)" : "set_theme(light)"); !begun) {
    return begun;
  }
  theme = wanted;
  return ok();
}

Status MemoryWindow::show_notice(Notice shown) {
  auto lock = core_->lock();
  if (auto begun = begin("show_notice"); !begun) return begun;
  notice = std::move(shown);
  return ok();
}

Status MemoryWindow::hide_notice() {
  auto lock = core_->lock();
  if (auto begun = begin("hide_notice"); !begun) return begun;
  notice.reset();
  return ok();
}

bool MemoryWindow::press_notice_action(const std::string& action_id) {
  std::function<void(const std::string&)> handler;
  {
    auto lock = core_->lock();
    // There is no `begin`, so the press is not logged and ignores the loop state. It returns false
    // for a closed window, for no notice, or for an id that is not among the notice's actions.
    if (closed_ || !notice) return false;
    const bool present = std::ranges::any_of(notice->actions, [&](const NoticeAction& action) {
      return action.id == action_id;
    });
    if (!present) return false;
    // A copy: the handler may replace or hide the notice it came from.
    handler = notice->on_action;
  }
  // The call still returns true when the notice has no handler.
  if (handler) handler(action_id);
  return true;
}

Status MemoryWindow::request_close() {
  auto lock = core_->lock();
  if (auto begun = begin("request_close"); !begun) return begun;
  // A close request is only counted; the window stays open.
  ++close_requests;
  return ok();
}

Result<PixelSize> MemoryWindow::inner_size() const {
  auto lock = core_->lock();
  if (auto begun = begin("inner_size"); !begun) return fail(begun.error());
  // Physical size is logical size times scale, rounded. With scale 1.5, 800x600 gives 1200x900;
  // with scale 1.25, a width of 801 gives 1001.
  return PixelSize{static_cast<std::uint32_t>(std::lround(frame_value.width * scale)),
                   static_cast<std::uint32_t>(std::lround(frame_value.height * scale))};
}

Result<double> MemoryWindow::scale_factor() const {
  auto lock = core_->lock();
  if (auto begun = begin("scale_factor"); !begun) return fail(begun.error());
  return scale;
}

Result<Rect> MemoryWindow::frame() const {
  auto lock = core_->lock();
  if (auto begun = begin("frame"); !begun) return fail(begun.error());
  return frame_value;
}

Status MemoryWindow::set_frame(Rect wanted) {
  auto lock = core_->lock();
  if (auto begun = begin("set_frame"); !begun) return begun;
  // Moved and Resized are queued independently, and both are queued when both parts change. Each
  // event carries the window state, not the new frame.
  const bool moved = wanted.x != frame_value.x || wanted.y != frame_value.y;
  const bool resized = wanted.width != frame_value.width || wanted.height != frame_value.height;
  frame_value = wanted;
  if (moved) emit_later(WindowEvent::Kind::Moved);
  if (resized) emit_later(WindowEvent::Kind::Resized);
  return ok();
}

Result<Size> MemoryWindow::min_size() const {
  auto lock = core_->lock();
  if (auto begun = begin("min_size"); !begun) return fail(begun.error());
  return options_.min_size;
}

Result<std::optional<Size>> MemoryWindow::max_size() const {
  auto lock = core_->lock();
  if (auto begun = begin("max_size"); !begun) return fail(begun.error());
  return options_.max_size;
}

Status MemoryWindow::start_dragging() {
  auto lock = core_->lock();
  return begin("start_dragging");
}

Status MemoryWindow::begin_resize_drag(WindowEdge edge) {
  static constexpr const char* kNames[] = {"North",     "South",     "East",      "West",
                                           "NorthEast", "NorthWest", "SouthEast", "SouthWest"};
  auto lock = core_->lock();
  // The name is picked by the edge's underlying value, so `kNames` must follow the order of the
  // WindowEdge enumerators.
  return begin(std::string("begin_resize_drag(") + kNames[static_cast<int>(edge)] + ")");
}

Subscription MemoryWindow::subscribe(std::function<void(const WindowEvent&)> handler) {
  auto lock = core_->lock();
  // Ids only grow, so a removed subscriber's id is never reused for a later handler.
  const int id = next_subscriber_++;
  subscribers_[id] = std::move(handler);
  // The unsubscriber holds the window weakly and does nothing once the window is gone, or when
  // called a second time.
  return Subscription([weak = weak_from_this(), id] {
    if (auto window = weak.lock()) {
      std::function<void(const WindowEvent&)> removed;
      {
        auto lock = window->core_->lock();
        auto it = window->subscribers_.find(id);
        if (it == window->subscribers_.end()) return;
        // The handler is moved out and destroyed after the lock is released, so its destructor
        // never runs under the lock.
        removed = std::move(it->second);
        window->subscribers_.erase(it);
      }
    }
  });
}

Status MemoryWindow::set_button_geometry(ButtonGeometry geometry) {
  auto lock = core_->lock();
  if (auto begun = begin("set_button_geometry"); !begun) return begun;
  // A window without its own buttons fails after the call has been logged.
  if (!options_.buttons) return fail("the window has no buttons of its own");
  // The size of the buttons the GTK window draws.
  constexpr double kButtonSize = 14;
  button_geometry = geometry;
  // The placement follows from the geometry, the fixed button size and the window's scale.
  button_placement = shell::button_placement(geometry, kButtonSize, kButtonSize, scale);
  return ok();
}

void MemoryWindow::emit(const WindowEvent& event) {
  std::vector<std::function<void(const WindowEvent&)>> handlers;
  {
    auto lock = core_->lock();
    // A closed window emits nothing; `destroy` relies on this by clearing the subscribers.
    if (closed_) return;
    // Handlers are copied so they run without the lock and may subscribe, unsubscribe or emit
    // again without changing the map being walked.
    for (auto& [id, handler] : subscribers_) handlers.push_back(handler);
  }
  for (auto& handler : handlers) handler(event);
}

void MemoryWindow::emit_later(WindowEvent::Kind kind) {
  (void)core_->enqueue([weak = weak_from_this(), kind] {
    if (auto window = weak.lock()) window->emit(WindowEvent{.kind = kind, .state = window->current_state()});
  });
}

void MemoryWindow::destroy() {
  if (is_closed()) return;
  // `self` keeps the window alive until the teardown finishes, even after it has been erased from
  // the registry.
  auto self = shared_from_this();  // the registry may hold the last reference
  // WillClose is emitted before anything closes, so subscribers still see an open window whose
  // calls work.
  emit(WindowEvent{.kind = WindowEvent::Kind::WillClose, .state = current_state()});
  auto lock = core_->lock();
  for (auto& child : children_) child->close_with_window();
  // `main_webview_` is dereferenced without a check, so `attach_main_webview` must have run.
  main_webview_->close_with_window();
  closed_ = true;
  visible = false;
  subscribers_.clear();
  // Erasing the label lets a new window take it.
  core_->windows.erase(label());
}

}  // namespace kestrimo::shell::memory
