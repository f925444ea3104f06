// A window's geometry and state as the X server and the screen show them:
// the visible frame, moves and resizes in one request, maximize, minimize
// and focus, each with its window event.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using Kind = shell::WindowEvent::Kind;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// Matches the `rgb(255,0,0)` background of the page that `red_window` loads.
const Rgb kRed{255, 0, 0};

// The window's geometry as xwininfo reports it.
shell::Rect x_geometry(GtkWindow* window) {
  // Each field parses the integer after its label in xwininfo's text. It yields -1 when the label
  // is absent or unparsable, so a bad read shows up as a mismatch.
  const std::string info = xwininfo(window);
  auto field = [&](const char* name) {
    int value = -1;
    // Scans from just past the label; `%d` skips the spaces that xwininfo puts before the number.
    if (auto at = info.find(name); at != std::string::npos) std::sscanf(info.c_str() + at + std::strlen(name), "%d", &value);
    return double(value);
  };
  return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:")};
}

// Truncates each value to an int, so frames that differ only in fractions describe alike, and the
// string comparisons rely on that.
std::string describe(const shell::Rect& rect) {
  return std::to_string(int(rect.x)) + "," + std::to_string(int(rect.y)) + " " + std::to_string(int(rect.width)) +
         "x" + std::to_string(int(rect.height));
}

class WindowGeometryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  // A shown window whose page is all red.
  shell::WindowRef red_window(const shell::AppHandle& app) {
    auto webview = main_webview_options();
    webview.url = "data:text/html,<body style='margin:0;background:rgb(255,0,0)'></body>";
    auto window = create_window(app, shell, main_window_options(), webview);
    // Returns null when creating or showing fails, and the tests stop at their `ASSERT_NE`.
    if (window == nullptr || !show_and_wait(window)) return nullptr;
    return window;
  }

  // The screen shows the page just inside each edge of `frame` and not just
  // outside it.
  static bool frame_on_screen(const shell::Rect& frame) {
    // The right and bottom values are the last pixels inside the frame: x 210 with width 1200
    // gives 1409, and y 140 with height 760 gives 899.
    const int left = int(frame.x), top = int(frame.y);
    const int right = int(frame.x + frame.width) - 1, bottom = int(frame.y + frame.height) - 1;
    const int middle_x = left + int(frame.width) / 2, middle_y = top + int(frame.height) / 2;
    std::string wrong;
    // `wrong` is cleared on each poll, so the failure message lists only the misses from the last
    // attempt.
    const bool seen = wait_until([&] {
      wrong.clear();
      // The points inside are the top-left and bottom-right corners and the middles of the left
      // and right edges.
      for (auto [x, y] : {std::pair{left, top}, {right, bottom}, {left, middle_y}, {right, middle_y}}) {
        if (screen_pixel(x, y) != kRed) wrong += " page missing at " + std::to_string(x) + "," + std::to_string(y);
      }
      // The points outside are two pixels beyond each edge, on the midlines, so a page drawn
      // larger than the frame is caught.
      for (auto [x, y] : {std::pair{left - 2, middle_y}, {right + 2, middle_y}, {middle_x, top - 2}, {middle_x, bottom + 2}}) {
        if (screen_pixel(x, y) == kRed) wrong += " page beyond the frame at " + std::to_string(x) + "," + std::to_string(y);
      }
      return wrong.empty();
    });
    // Reports the frame and the misses here, since callers only see a bool.
    if (!seen) ADD_FAILURE() << "frame " << describe(frame) << ":" << wrong;
    return seen;
  }

  ShellRun shell;
};

TEST_F(WindowGeometryTest, VisibleFrameIsTheWindowTheXServerShows) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = red_window(app);
    ASSERT_NE(window, nullptr);
    auto frame = window->frame();
    ASSERT_TRUE(frame);
    // Compares the shell's frame with the X server's geometry as text, with both truncated the
    // same way.
    EXPECT_EQ(describe(*frame), describe(x_geometry(native_window(window))));
    EXPECT_EQ(frame->width, 1440);
    EXPECT_EQ(frame->height, 900);
    EXPECT_TRUE(frame_on_screen(*frame));
    // At scale 1, the inner size is expected to equal the frame's 1440x900.
    EXPECT_EQ(window->inner_size(), Result<shell::PixelSize>(shell::PixelSize{1440, 900}));
    EXPECT_EQ(window->scale_factor(), Result<double>(1.0));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(WindowGeometryTest, SetFrameMovesAndResizesAndTellsTheSubscribers) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = red_window(app);
    ASSERT_NE(window, nullptr);
    std::vector<Kind> events;
    // Events are recorded for as long as `subscription` lives; resetting it further down is what
    // stops them.
    auto subscription = window->subscribe([&](const shell::WindowEvent& event) { events.push_back(event.kind); });
    const shell::Rect wanted{210, 140, 1200, 760};
    ASSERT_TRUE(window->set_frame(wanted));
    // Waits on the X server first and then on the shell's own `frame()`, since the two may update
    // at different moments.
    ASSERT_TRUE(wait_until([&] { return describe(x_geometry(native_window(window))) == describe(wanted); }))
        << describe(x_geometry(native_window(window)));
    EXPECT_TRUE(wait_until([&] { return describe(*window->frame()) == describe(wanted); }));
    EXPECT_TRUE(frame_on_screen(wanted));
    EXPECT_THAT(events, Contains(Kind::Resized));
    EXPECT_THAT(events, Contains(Kind::Moved));

    // A move alone is no resize.
    events.clear();
    // The same size at a new position. The test waits for any event and for the new x before
    // checking that no Resized came.
    ASSERT_TRUE(window->set_frame({260, 170, 1200, 760}));
    ASSERT_TRUE(wait_until([&] { return !events.empty(); }));
    EXPECT_TRUE(wait_until([&] { return window->frame()->x == 260; }));
    EXPECT_THAT(events, Not(Contains(Kind::Resized)));

    // What cannot be a frame is refused.
    EXPECT_FALSE(window->set_frame({0, 0, 0, 100}));
    EXPECT_FALSE(window->set_frame({0, 0, 100, -5}));

    // Once the subscription goes, nothing more arrives.
    subscription.reset();
    events.clear();
    ASSERT_TRUE(window->set_frame({300, 200, 1150, 740}));
    // Waits until the new frame has taken effect, so any event it caused would already have been
    // recorded before the list is checked for emptiness.
    ASSERT_TRUE(wait_until([&] { return describe(*window->frame()) == "300,200 1150x740"; }));
    EXPECT_TRUE(events.empty());
  });
  ASSERT_TRUE(status) << status.error();
}

// What the window manager has set on the window (_NET_WM_STATE).
std::string wm_state(GtkWindow* window) {
  // Returns xprop's raw text, which is matched by substring.
  return command_output("xprop -id " + std::to_string(x_window_id(window)) + " _NET_WM_STATE");
}

TEST_F(WindowGeometryTest, MaximizeMinimizeAndFocusAreStateEvents) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = red_window(app);
    ASSERT_NE(window, nullptr);
    GtkWindow* native = native_window(window);
    std::vector<shell::WindowEvent> events;
    auto subscription = window->subscribe([&](const shell::WindowEvent& event) { events.push_back(event); });
    // Polls every event recorded so far for one of the given kind whose carried state passes
    // `holds`.
    auto saw = [&](Kind kind, auto&& holds) {
      return wait_until([&] {
        for (const auto& event : events) {
          if (event.kind == kind && holds(event.state)) return true;
        }
        return false;
      });
    };

    ASSERT_TRUE(window->toggle_maximize());
    EXPECT_TRUE(saw(Kind::StateChanged, [](const shell::WindowState& state) { return state.maximized; }));
    EXPECT_THAT(wm_state(native), HasSubstr("_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_TRUE(wait_until([&] { return window->frame()->width == 1920; })) << "maximized on a 1920 px screen";
    // Clearing the list stops events from the maximize step from satisfying the checks on
    // unmaximizing.
    events.clear();
    ASSERT_TRUE(window->toggle_maximize());
    EXPECT_TRUE(saw(Kind::StateChanged, [](const shell::WindowState& state) { return !state.maximized; }));
    EXPECT_THAT(wm_state(native), Not(HasSubstr("MAXIMIZED")));

    // Focuses the window and waits, so the loss of focus caused by the other window is a real
    // change.
    ASSERT_TRUE(window->focus());
    ASSERT_TRUE(wait_until([&] { return window->state()->focused; }));
    events.clear();
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(other);
    // Presents the other window with the current event time so the window manager hands focus to
    // it.
    gtk_window_present_with_time(GTK_WINDOW(other), gtk_get_current_event_time());
    EXPECT_TRUE(saw(Kind::FocusChanged, [](const shell::WindowState& state) { return !state.focused; }));
    gtk_widget_destroy(other);

    events.clear();
    ASSERT_TRUE(window->minimize());
    // A minimized window must also report itself as not visible. The next line checks that X
    // agrees by unmapping it.
    EXPECT_TRUE(saw(Kind::StateChanged, [](const shell::WindowState& state) { return state.minimized && !state.visible; }));
    EXPECT_TRUE(wait_until([&] { return xwininfo(native).find("IsUnMapped") != std::string::npos; }));
    ASSERT_TRUE(window->unminimize());
    EXPECT_TRUE(saw(Kind::StateChanged, [](const shell::WindowState& state) { return !state.minimized && state.visible; }));
    // After unminimizing, the window must be viewable on X again, as well as visible in its state.
    EXPECT_TRUE(wait_until([&] { return x_viewable(native); }));
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
