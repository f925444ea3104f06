/*
 * Checks two things: how notifications_for turns one window event and the state before it into an
 * ordered list of notifications, and how NotificationCenter routes posts. A post reaches only the
 * observers of that notification, and a Subscription that is reset stops its observer, even in the
 * middle of a delivery. The event tests are table driven, with one row per kind of change. Each
 * row gives the state before the event and the state carried by the event.
 */
#include "chrome/notification_center.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrimo::chrome {
namespace {

using Kind = shell::WindowEvent::Kind;
using N = Notification;

// Every state built here is visible, so only fullscreen and focus vary between rows.
shell::WindowState state(bool fullscreen, bool focused) {
  return {.fullscreen = fullscreen, .focused = focused, .visible = true};
}

// `before` is the state the window had before the event; `after` travels inside the event itself;
// `name` becomes the test's name, so each row needs a unique identifier-safe name.
struct EventCase {
  const char* name;
  Kind kind;
  shell::WindowState before;
  shell::WindowState after;
  std::vector<Notification> expected;
};

class EventNotifications : public testing::TestWithParam<EventCase> {};

TEST_P(EventNotifications, MeanWhatHappenedToTheWindow) {
  const EventCase& c = GetParam();
  // The event is built as {kind, after}, and the earlier state is passed on its own, so fullscreen
  // and focus changes are found by comparing the two.
  EXPECT_EQ(notifications_for({c.kind, c.after}, c.before), c.expected);
}

const shell::WindowState kPlain = state(false, true);
const shell::WindowState kFull = state(true, true);
const shell::WindowState kUnfocused = state(false, false);

// From the rows: a StateChanged that leaves fullscreen as it was gives only DidUpdate. A
// fullscreen flip adds DidEnter/DidExitFullScreen before DidUpdate. Gaining focus adds
// DidBecomeKey, while losing it gives only DidUpdate. The Will* fullscreen moments and WillClose
// give a single notification and no DidUpdate.
INSTANTIATE_TEST_SUITE_P(
    Events, EventNotifications,
    testing::Values(
        EventCase{"Resized", Kind::Resized, kPlain, kPlain, {N::DidResize, N::DidUpdate}},
        EventCase{"Moved", Kind::Moved, kPlain, kPlain, {N::DidUpdate}},
        EventCase{"Maximized", Kind::StateChanged, kPlain, kPlain, {N::DidUpdate}},
        EventCase{"EnteredFullScreen", Kind::StateChanged, kPlain, kFull,
                  {N::DidEnterFullScreen, N::DidUpdate}},
        EventCase{"LeftFullScreen", Kind::StateChanged, kFull, kPlain,
                  {N::DidExitFullScreen, N::DidUpdate}},
        EventCase{"WillEnter", Kind::WillEnterFullscreen, kPlain, kPlain, {N::WillEnterFullScreen}},
        EventCase{"WillExit", Kind::WillExitFullscreen, kFull, kFull, {N::WillExitFullScreen}},
        EventCase{"TookFocus", Kind::FocusChanged, kUnfocused, kPlain,
                  {N::DidBecomeKey, N::DidUpdate}},
        EventCase{"LostFocus", Kind::FocusChanged, kPlain, kUnfocused, {N::DidUpdate}},
        EventCase{"Scale", Kind::ScaleFactorChanged, kPlain, kPlain,
                  {N::DidChangeBackingProperties, N::DidUpdate}},
        EventCase{"WillClose", Kind::WillClose, kPlain, kPlain, {N::WillClose}}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// DidUpdate is posted with no observer at all and must simply reach nobody. After resize.reset(),
// a DidResize post is dropped while the close observer still hears WillClose.
TEST(NotificationCenter, DeliversToTheObserversOfThatNotificationOnly) {
  NotificationCenter center;
  std::vector<std::string> heard;
  auto resize = center.observe(N::DidResize, [&] { heard.push_back("resize"); });
  auto close = center.observe(N::WillClose, [&] { heard.push_back("close"); });
  center.post(N::DidResize);
  center.post(N::DidUpdate);
  EXPECT_EQ(heard, (std::vector<std::string>{"resize"}));
  resize.reset();
  center.post(N::DidResize);
  center.post(N::WillClose);
  EXPECT_EQ(heard, (std::vector<std::string>{"resize", "close"}));
}

// The first observer resets the optional that holds the second subscription during the same post.
// The expected {1} also needs observers to run in the order they were registered, first before
// second.
TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled) {
  NotificationCenter center;
  std::vector<int> heard;
  std::optional<Subscription> second;
  auto first = center.observe(N::DidUpdate, [&] {
    heard.push_back(1);
    second.reset();  // as a controller going away drops its observations
  });
  second = center.observe(N::DidUpdate, [&] { heard.push_back(2); });
  center.post(N::DidUpdate);
  EXPECT_EQ(heard, std::vector<int>{1});
}

}  // namespace
}  // namespace kestrimo::chrome
