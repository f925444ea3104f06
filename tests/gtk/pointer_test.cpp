// The process-wide pointer monitor under real input (xdotool): left-button
// drags and the release are seen anywhere in the application, before the
// page gets them, and the page still gets them; the pointer's state answers
// from the X server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using Kind = shell::PointerEvent::Kind;

class PointerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  // Each xdotool command is followed by a 20 ms spin so the shell sees the input before the next
  // command.
  static void pointer(const std::string& xdotool_arguments) {
    command_output("xdotool " + xdotool_arguments);
    spin_for(20ms);
  }
  // Formats a position as xdotool expects, "x y".
  static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

  ShellRun shell;
};

TEST_F(PointerTest, SeesLeftDragsAndTheReleaseAndPassesThemOn) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto webview = main_webview_options();
    // The page logs each mousemove and mouseup as the type plus the left-button bit, e.g.
    // "mousemove1" while dragging and "mouseup0" after release.
    webview.url = "data:text/html,<body style='margin:0;height:100vh'><script>window.__seen = [];"
                  "for (const type of ['mousemove', 'mouseup']) addEventListener(type, (e) => "
                  "window.__seen.push(type + (e.buttons & 1)));</script></body>";
    auto window = create_window(app, shell, main_window_options(), webview);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    int left = 0, top = 0;
    window_origin(native_window(window), left, top);
    // A point 300 by 200 pixels into the window from its origin.
    const int x = left + 300, y = top + 200;

    std::vector<shell::PointerEvent> events;
    auto subscription = app->monitor_pointer([&](const shell::PointerEvent& event) { events.push_back(event); });
    pointer("mousemove " + at(x, y));
    pointer("mousemove " + at(x + 5, y + 5));
    EXPECT_TRUE(events.empty()) << "a move without the button is no drag";

    pointer("mousedown 1");
    std::optional<Result<shell::PointerState>> held;
    // Ten steps of (4, 2) from (x + 5, y + 5) end at (x + 45, y + 25).
    for (int step = 1; step <= 10; ++step) pointer("mousemove " + at(x + 5 + 4 * step, y + 5 + 2 * step));
    ASSERT_TRUE(wait_until([&] {
      return !events.empty() && events.back().position == shell::Point{double(x + 45), double(y + 25)};
    }));
    // Sampled while the button is still held, before the release.
    held = app->pointer_state();
    pointer("mouseup 1");
    ASSERT_TRUE(wait_until([&] { return events.back().kind == Kind::LeftReleased; }));

    // Every event before the last must be a drag; the last is the release.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].kind, Kind::LeftDragged) << i;
    EXPECT_GE(events.size(), 3u);
    EXPECT_EQ(events.back().position, (shell::Point{double(x + 45), double(y + 25)}));
    ASSERT_TRUE(held.has_value() && *held);
    EXPECT_TRUE((*held)->left_pressed);
    EXPECT_EQ((*held)->position, (shell::Point{double(x + 45), double(y + 25)}));
    auto released = app->pointer_state();
    ASSERT_TRUE(released);
    EXPECT_FALSE(released->left_pressed);

    // The page saw the same gesture.
    EXPECT_TRUE(wait_until([&] {
      return evaluate(window->main_webview(), "window.__seen.includes('mousemove1') && window.__seen.includes('mouseup0')") ==
             "true";
    }));

    // Without a subscription nothing is delivered.
    subscription.reset();
    const std::size_t seen = events.size();
    pointer("mousedown 1");
    pointer("mousemove " + at(x + 80, y + 60));
    pointer("mouseup 1");
    // Two "mouseup0" entries prove the second gesture reached the page, so comparing the event
    // count afterwards is meaningful.
    EXPECT_TRUE(wait_until([&] {
      return evaluate(window->main_webview(), "window.__seen.filter((s) => s === 'mouseup0').length") == "2";
    }));
    // No events were added after the subscription was reset.
    EXPECT_EQ(events.size(), seen);
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
