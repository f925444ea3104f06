#pragma once
// The native window chrome in memory, for unit tests: views that remember
// their frames and count what was asked of them, windows whose size, scale,
// full-screen state and notifications the test sets and posts, and a
// provider that gives the memory shell's windows such a chrome.

#include <optional>
#include <string>
#include <memory>
#include <vector>

#include "chrome/callback_list.h"
#include "chrome/chrome.h"
#include "chrome/notification_center.h"

namespace kestrimo::chrome::memory {

class MemoryView final : public View {
 public:
  // A view at `frame` (window points) inside `superview` (may be null).
  static std::shared_ptr<MemoryView> create(Rect frame, std::shared_ptr<MemoryView> superview = nullptr);
  MemoryView(Rect frame, std::shared_ptr<MemoryView> superview);

  Rect frame() const override;
  void set_frame(Rect frame) override;
  void set_frame_origin(Point origin) override;
  std::shared_ptr<View> superview() const override { return superview_; }
  bool posts_frame_changes() const override { return posts_frame_changes_; }
  void set_posts_frame_changes(bool posts) override { posts_frame_changes_ = posts; }
  Subscription observe_frame_changes(std::function<void()> observer) override;

  // Calls to set_frame and set_frame_origin, whether they changed anything
  // or not.
  int frame_requests = 0;
  bool has_frame_observers() const { return !observers_.empty(); }
  // Moves the view as the toolkit might on its own (not counted as a
  // request), reporting the change if the view posts changes.
  void move_by_toolkit(Rect frame);

 private:
  void change_local_frame(Rect local);
  Point superview_origin() const;

  std::shared_ptr<MemoryView> superview_;
  Rect local_frame_;  // in the superview's coordinates
  bool posts_frame_changes_ = false;
  CallbackList observers_;
};

class MemoryWindow final : public Window {
 public:
  // A window `width` × `height` points with a strip along its top holding
  // the buttons `buttons` names, 14 × 14 points each, where the toolkit
  // would put them before anyone places them.
  MemoryWindow(double width, double height, WindowButtons buttons = {});

  std::shared_ptr<View> button(ButtonKind kind) const override;
  double frame_height() const override { return height; }
  double backing_scale_factor() const override { return scale_factor; }
  bool is_fullscreen() const override;
  bool is_resizable() const override;
  Appearance appearance() const override { return appearance_; }
  void set_appearance(Appearance appearance) override;
  Subscription observe(Notification notification, std::function<void()> observer) override;

  // Delivers `notification` to the observers, as the toolkit would.
  void post(Notification notification) const { center_.post(notification); }
  const NotificationCenter& notifications() const { return center_; }

  std::shared_ptr<MemoryView> strip;
  std::shared_ptr<MemoryView> close;     // null when absent
  std::shared_ptr<MemoryView> minimize;  // null when absent
  std::shared_ptr<MemoryView> maximize;  // null when absent
  double height;
  double scale_factor = 1;
  // Full-screen and resizable state: the shell window's, when the chrome
  // belongs to one, otherwise these.
  bool fullscreen = false;
  bool resizable = true;
  shell::WindowRef shell_window;
  // Every appearance set, in order.
  std::vector<Appearance> appearances_set;

 private:
  Appearance appearance_ = Appearance::Light;
  NotificationCenter center_;
};

// Gives each window of the (memory) shell a MemoryWindow of 1440 × 900
// points whose notifications follow the shell's window events and whose
// full-screen and resizable state are the shell window's.
class MemoryProvider final : public Provider {
 public:
  Result<std::shared_ptr<Window>> window_for(const shell::AppHandle& app,
                                             const shell::WindowRef& window,
                                             WindowButtons buttons = {}) override;
  // The chrome made for `window`, or nullptr.
  std::shared_ptr<MemoryWindow> find(const shell::Window& window) const;
  // Fault injection: window_for fails with this text when set.
  std::optional<std::string> window_for_error;

 private:
  struct Entry {
    shell::WindowRef window;
    std::shared_ptr<MemoryWindow> chrome;
    std::unique_ptr<WindowNotifier> notifier;
  };
  std::vector<Entry> entries_;
};

}  // namespace kestrimo::chrome::memory
