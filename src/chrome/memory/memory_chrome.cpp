/*
 * MemoryView stores its frame relative to its superview and converts to and from window points on
 * every read and write, so moving the strip carries its buttons along. Every setter ends in
 * change_local_frame, which ignores unchanged frames and calls observers only while posting is on;
 * set_frame and set_frame_origin are counted in frame_requests, while move_by_toolkit is not.
 * MemoryWindow builds a 28-point strip holding up to three 14-point buttons. MemoryProvider keeps
 * one chrome per live shell window, with a WindowNotifier feeding that chrome's notifications from
 * the shell's events.
 */
#include "chrome/memory/memory_chrome.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kestrimo::chrome::memory {

std::shared_ptr<MemoryView> MemoryView::create(Rect frame, std::shared_ptr<MemoryView> superview) {
  return std::make_shared<MemoryView>(frame, std::move(superview));
}

// The window-point frame becomes local here: a button made at (27, 7) in a strip at (0, 0) stores
// (27, 7), and if the strip later moves to (10, 0), frame() reports (37, 7).
MemoryView::MemoryView(Rect frame, std::shared_ptr<MemoryView> superview)
    : superview_(std::move(superview)) {
  const Point origin = superview_origin();
  local_frame_ = {frame.x - origin.x, frame.y - origin.y, frame.width, frame.height};
}

// The superview's frame() adds its own superview's origin in turn, so offsets add up along the
// whole chain.
Point MemoryView::superview_origin() const {
  if (!superview_) return {};
  const Rect frame = superview_->frame();
  return {frame.x, frame.y};
}

Rect MemoryView::frame() const {
  const Point origin = superview_origin();
  return {local_frame_.x + origin.x, local_frame_.y + origin.y, local_frame_.width,
          local_frame_.height};
}

// Counted even when the frame turns out unchanged and nothing else happens.
void MemoryView::set_frame(Rect frame) {
  ++frame_requests;
  const Point origin = superview_origin();
  change_local_frame({frame.x - origin.x, frame.y - origin.y, frame.width, frame.height});
}

// Same conversion as set_frame, but frame_requests stays as it was.
void MemoryView::move_by_toolkit(Rect frame) {
  const Point origin = superview_origin();
  change_local_frame({frame.x - origin.x, frame.y - origin.y, frame.width, frame.height});
}

// Only the origin moves; the local size is kept.
void MemoryView::set_frame_origin(Point point) {
  ++frame_requests;
  const Point origin = superview_origin();
  change_local_frame({point.x - origin.x, point.y - origin.y, local_frame_.width, local_frame_.height});
}

// An equal frame returns early, so a repeated request neither fires observers nor changes state.
void MemoryView::change_local_frame(Rect local) {
  if (local == local_frame_) return;
  local_frame_ = local;
  if (posts_frame_changes_) observers_.call();
}

Subscription MemoryView::observe_frame_changes(std::function<void()> observer) {
  return observers_.add(std::move(observer));
}

MemoryWindow::MemoryWindow(double width, double height_points, WindowButtons buttons)
    : height(height_points) {
  // Where a title bar of 28 points would hold its buttons.
  strip = MemoryView::create({0, 0, width, 28});
  // Absent buttons stay null. At y 7, each 14-point button is centred in the 28-point strip (7 +
  // 14 + 7 = 28). The x values 7, 27 and 47 space the buttons 20 points apart, leaving 6-point
  // gaps.
  auto make = [&](bool wanted, double x) {
    return wanted ? MemoryView::create({x, 7, 14, 14}, strip) : nullptr;
  };
  close = make(buttons.close, 7);
  minimize = make(buttons.minimize, 27);
  maximize = make(buttons.maximize, 47);
}

std::shared_ptr<View> MemoryWindow::button(ButtonKind kind) const {
  switch (kind) {
    case ButtonKind::Close:
      return close;
    case ButtonKind::Minimize:
      return minimize;
    case ButtonKind::Maximize:
      return maximize;
  }
  // Reached only for a value outside the three enumerators.
  return nullptr;
}

bool MemoryWindow::is_fullscreen() const {
  // An attached shell window's state wins; if it cannot report one, the empty optional reads as
  // false.
  return shell_window ? shell_window->is_fullscreen().value_or(false) : fullscreen;
}

bool MemoryWindow::is_resizable() const {
  return shell_window ? shell_window->is_resizable().value_or(false) : resizable;
}

void MemoryWindow::set_appearance(Appearance appearance) {
  appearance_ = appearance;
  appearances_set.push_back(appearance);
}

Subscription MemoryWindow::observe(Notification notification, std::function<void()> observer) {
  return center_.observe(notification, std::move(observer));
}

Result<std::shared_ptr<Window>> MemoryProvider::window_for(const shell::AppHandle& app,
                                                           const shell::WindowRef& window,
                                                           WindowButtons buttons) {
  // The injected error is checked before anything else, so no pruning happens on a failing call.
  if (window_for_error) return fail(*window_for_error);
  // Entries whose shell window has closed are dropped on every call, and their notifiers are
  // destroyed with them.
  std::erase_if(entries_, [](const Entry& entry) { return entry.window->is_closed(); });
  if (window->is_closed()) return fail(std::string(shell::kClosedWindow));
  // The same shell window always gets the same chrome, so a later call with different buttons
  // keeps the first set.
  if (auto found = find(*window)) return std::shared_ptr<Window>(found);
  auto chrome = std::make_shared<MemoryWindow>(1440, 900, buttons);
  chrome->shell_window = window;
  // The notifier posts into this chrome's center, and the entry owns both, so the center outlives
  // the notifier it serves.
  auto notifier = std::make_unique<WindowNotifier>(*app, *window, chrome->notifications());
  entries_.push_back({window, chrome, std::move(notifier)});
  return std::shared_ptr<Window>(chrome);
}

std::shared_ptr<MemoryWindow> MemoryProvider::find(const shell::Window& window) const {
  // Windows are matched by address, not by any value they hold.
  auto it = std::ranges::find_if(entries_, [&](const Entry& e) { return e.window.get() == &window; });
  return it == entries_.end() ? nullptr : it->chrome;
}

}  // namespace kestrimo::chrome::memory
