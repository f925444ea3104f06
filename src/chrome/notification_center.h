#pragma once
// Delivers a window's chrome notifications to their observers, and turns the
// window shell's events of a window into those notifications. Main thread.

#include <array>
#include <functional>
#include <vector>

#include "chrome/callback_list.h"
#include "chrome/chrome.h"

namespace kestrimo::chrome {

class NotificationCenter {
 public:
  Subscription observe(Notification notification, std::function<void()> observer);
  void post(Notification notification) const;

 private:
  static constexpr std::size_t kKinds = static_cast<std::size_t>(Notification::WillClose) + 1;
  std::array<CallbackList, kKinds> lists_;
};

// What a window event of the shell means for the chrome, given the window's
// state before it, in the order to post them. Size, move, state, focus and
// scale changes are all an update (they may move the title bar); entering
// or leaving full screen shows as a change of the full-screen state.
std::vector<Notification> notifications_for(const shell::WindowEvent& event,
                                            const shell::WindowState& before);

// Posts the notifications of one shell window to a center for as long as it
// lives. An interactive resize ends with the left-button release that
// follows a size change; the shell has no separate moment for it.
class WindowNotifier {
 public:
  WindowNotifier(shell::App& app, shell::Window& window, const NotificationCenter& center);
  WindowNotifier(const WindowNotifier&) = delete;
  WindowNotifier& operator=(const WindowNotifier&) = delete;

 private:
  void on_window_event(const shell::WindowEvent& event);
  void on_pointer_event(const shell::PointerEvent& event);

  const NotificationCenter& center_;
  shell::WindowState state_;
  bool resized_since_release_ = false;
  Subscription window_events_;
  Subscription pointer_events_;
};

}  // namespace kestrimo::chrome
