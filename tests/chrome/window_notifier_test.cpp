/*
 * Drives a WindowNotifier over an in-memory shell app and window, and records every notification
 * the center posts so that their order can be compared. The fixture's members are built in
 * declaration order: app, window slot, center, then the recorder, which subscribes at
 * construction. SetUp then adds the "main" window and creates the notifier over it. Events are
 * injected through emit on the window and fire_pointer on the app. The notifier is declared last,
 * so it is destroyed before the recorder and the center.
 */
#include "chrome/notification_center.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shell/memory/memory_shell.h"

namespace kestrimo::chrome {
namespace {

using Kind = shell::WindowEvent::Kind;
using N = Notification;

// Everything the center posts, in order.
class Recorder {
 public:
  // The loop walks the integer values from 0 through WillClose. It reaches every Notification only
  // while the enumerators run from 0 without gaps and WillClose is the last.
  explicit Recorder(NotificationCenter& center) {
    for (int n = 0; n <= static_cast<int>(N::WillClose); ++n) {
      subscriptions_.push_back(
          center.observe(static_cast<N>(n), [this, n] { heard.push_back(static_cast<N>(n)); }));
    }
  }
  std::vector<Notification> heard;

 private:
  // These subscriptions must live as long as the recorder; dropping one would silently stop
  // recording that notification.
  std::vector<Subscription> subscriptions_;
};

class WindowNotifierTest : public testing::Test {
 protected:
  void SetUp() override {
    // The window is registered under the label "main" and then fetched back by that label, so both
    // steps must use the same name.
    ASSERT_TRUE(app->add_window("main", "http://127.0.0.1:49152/"));
    window = app->memory_window("main");
    notifier = std::make_unique<WindowNotifier>(*app, *window, center);
  }

  std::shared_ptr<shell::memory::MemoryApp> app = std::make_shared<shell::memory::MemoryApp>();
  std::shared_ptr<shell::memory::MemoryWindow> window;
  NotificationCenter center;
  Recorder recorder{center};
  std::unique_ptr<WindowNotifier> notifier;
};

// The Resized event already carries fullscreen, yet it yields only DidResize and DidUpdate.
// DidEnterFullScreen comes with the first StateChanged, and the repeated StateChanged yields just
// DidUpdate. On the way out, WillExitFullscreen still carries full and gives only
// WillExitFullScreen, while a default (non-fullscreen) state gives DidExitFullScreen.
TEST_F(WindowNotifierTest, FullScreenIsEnteredWhenTheStateSaysSoWhateverCameBefore) {
  // As the toolkit may deliver them: the new size and even the "will"
  // moment already show full screen before the state change does.
  shell::WindowState full;
  full.fullscreen = true;
  window->emit({Kind::WillEnterFullscreen, full});
  window->emit({Kind::Resized, full});
  window->emit({Kind::StateChanged, full});
  window->emit({Kind::StateChanged, full});  // maximized changed, say
  EXPECT_EQ(recorder.heard, (std::vector<N>{N::WillEnterFullScreen, N::DidResize, N::DidUpdate,
                                            N::DidEnterFullScreen, N::DidUpdate, N::DidUpdate}));
  recorder.heard.clear();
  window->emit({Kind::WillExitFullscreen, full});
  window->emit({Kind::StateChanged, shell::WindowState{}});
  EXPECT_EQ(recorder.heard, (std::vector<N>{N::WillExitFullScreen, N::DidExitFullScreen, N::DidUpdate}));
}

// Traced: a release before any resize posts nothing, and the two resizes' own notifications are
// cleared. The drag then posts nothing, the first release posts DidEndLiveResize and the second
// release posts nothing, because the resize has already ended.
TEST_F(WindowNotifierTest, LiveResizeEndsWithTheReleaseAfterASizeChange) {
  app->fire_pointer({shell::PointerEvent::Kind::LeftReleased, {10, 10}});
  EXPECT_TRUE(recorder.heard.empty()) << "a release without a resize ends nothing";

  window->emit({Kind::Resized, {}});
  window->emit({Kind::Resized, {}});
  recorder.heard.clear();
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {20, 10}});
  app->fire_pointer({shell::PointerEvent::Kind::LeftReleased, {20, 10}});
  app->fire_pointer({shell::PointerEvent::Kind::LeftReleased, {20, 10}});
  EXPECT_EQ(recorder.heard, std::vector<N>{N::DidEndLiveResize});
}

// Both sources are tried after the reset, a window event and a pointer event, so neither the
// window's nor the app's hookup may outlive the notifier.
TEST_F(WindowNotifierTest, NothingArrivesOnceTheNotifierIsGone) {
  notifier.reset();
  window->emit({Kind::Resized, {}});
  app->fire_pointer({shell::PointerEvent::Kind::LeftReleased, {10, 10}});
  EXPECT_TRUE(recorder.heard.empty());
}

}  // namespace
}  // namespace kestrimo::chrome
