/*
 * NotificationCenter keeps one callback list per Notification kind, indexed by the enum's value.
 * notifications_for maps a single shell event, together with the state before it, to an ordered
 * list of notifications. WindowNotifier subscribes to one window's events and to the app's pointer
 * events. It keeps its own copy of the full-screen and focus state to detect transitions, and
 * posts to a center it refers to but does not own.
 */
#include "chrome/notification_center.h"

#include <utility>

namespace kestrimo::chrome {

Subscription NotificationCenter::observe(Notification notification,
                                         std::function<void()> observer) {
  return lists_[static_cast<std::size_t>(notification)].add(std::move(observer));
}

void NotificationCenter::post(Notification notification) const {
  lists_[static_cast<std::size_t>(notification)].call();
}

std::vector<Notification> notifications_for(const shell::WindowEvent& event,
                                            const shell::WindowState& before) {
  using Kind = shell::WindowEvent::Kind;
  switch (event.kind) {
    case Kind::Resized:
      return {Notification::DidResize, Notification::DidUpdate};
    case Kind::Moved:
      return {Notification::DidUpdate};
    case Kind::StateChanged:
      // Example: before.fullscreen false and event fullscreen true gives DidEnterFullScreen and
      // then DidUpdate. A state change that leaves full screen as it was gives only DidUpdate.
      if (event.state.fullscreen && !before.fullscreen) {
        return {Notification::DidEnterFullScreen, Notification::DidUpdate};
      }
      if (!event.state.fullscreen && before.fullscreen) {
        return {Notification::DidExitFullScreen, Notification::DidUpdate};
      }
      return {Notification::DidUpdate};
    case Kind::WillEnterFullscreen:
      return {Notification::WillEnterFullScreen};
    case Kind::WillExitFullscreen:
      return {Notification::WillExitFullScreen};
    case Kind::FocusChanged:
      // Losing focus yields only DidUpdate; only a gain of focus is reported separately.
      if (event.state.focused && !before.focused) {
        return {Notification::DidBecomeKey, Notification::DidUpdate};
      }
      return {Notification::DidUpdate};
    case Kind::ScaleFactorChanged:
      return {Notification::DidChangeBackingProperties, Notification::DidUpdate};
    // The Will… events carry no DidUpdate, since the window has not changed yet.
    case Kind::WillClose:
      return {Notification::WillClose};
  }
  // A kind outside the listed ones maps to nothing.
  return {};
}

WindowNotifier::WindowNotifier(shell::App& app, shell::Window& window,
                               const NotificationCenter& center)
    : center_(center), state_(window.state().value_or(shell::WindowState{})) {
  window_events_ = window.subscribe([this](const shell::WindowEvent& event) { on_window_event(event); });
  pointer_events_ = app.monitor_pointer([this](const shell::PointerEvent& event) { on_pointer_event(event); });
}

void WindowNotifier::on_window_event(const shell::WindowEvent& event) {
  // Computed before state_ is updated, so it compares against the state before this event.
  const auto notifications = notifications_for(event, state_);
  // Full screen is judged by state changes and focus by focus changes
  // alone: other events may already carry the state a transition is about
  // to report (a resize into full screen often comes first).
  if (event.kind == shell::WindowEvent::Kind::StateChanged) state_.fullscreen = event.state.fullscreen;
  if (event.kind == shell::WindowEvent::Kind::FocusChanged) state_.focused = event.state.focused;
  // Marks a possible interactive resize, which the next left-button release ends.
  if (event.kind == shell::WindowEvent::Kind::Resized) resized_since_release_ = true;
  for (Notification notification : notifications) center_.post(notification);
}

void WindowNotifier::on_pointer_event(const shell::PointerEvent& event) {
  // Resize, resize, release posts one DidEndLiveResize. Further releases without a new resize post
  // nothing.
  if (event.kind != shell::PointerEvent::Kind::LeftReleased || !resized_since_release_) return;
  resized_since_release_ = false;
  center_.post(Notification::DidEndLiveResize);
}

}  // namespace kestrimo::chrome
