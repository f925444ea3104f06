// The main window on GTK: hidden until shown, its size and minimum size, no
// visible title bar, and the sidebar material behind a transparent page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gtk/chrome/sidebar_material.h"
#include "display_session.h"
#include "shell/embedded.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using testing::HasSubstr;

// Each test builds a main window inside shell.run, drives it through GTK and through X tools such
// as xdotool, xwininfo and xprop, and then checks the returned status. GoogleTest constructs a new
// fixture for each TEST_F, so every test gets its own ShellRun.
class GtkWindowTest : public testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the display session is prepared a single
  // time rather than for each test's ShellRun.
  static void SetUpTestSuite() { ensure_display_session(); }

  ShellRun shell;
};

TEST_F(GtkWindowTest, StaysHiddenUntilShownThenOpensAt1440x900) {
  // The checks run inside the callback that shell.run invokes with the application handle. The
  // status comes back afterwards and holds either the run's error text or an int exit code.
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    // The start page has loaded; nothing may show it.
    ASSERT_TRUE(wait_for_load(shell, shell::embedded_url("index.html"), 0, "main"));
    // Two views of hidden: GTK's own visibility flag, and an X-side search for a visible window
    // named exactly KESTRIMO, where empty output means none was found.
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(native_window(window))));
    EXPECT_EQ(command_output("xdotool search --onlyvisible --name '^KESTRIMO$'"), "");

    // After show_and_wait, xwininfo's text is matched by substring: the map state must be viewable
    // and the geometry must read 1440 by 900.
    ASSERT_TRUE(show_and_wait(window));
    const std::string info = xwininfo(native_window(window));
    EXPECT_THAT(info, HasSubstr("Map State: IsViewable"));
    EXPECT_THAT(info, HasSubstr("Width: 1440"));
    EXPECT_THAT(info, HasSubstr("Height: 900"));
    // The same search that found nothing before showing must now find the window.
    EXPECT_NE(command_output("xdotool search --onlyvisible --name '^KESTRIMO$'"), "");
    // The page gets the whole window: no title bar takes room from it.
    EXPECT_EQ(evaluate(window->main_webview(), "[innerWidth, innerHeight]"), "[1440,900]");
  });
  // Asserting on status first keeps the dereference below from touching an error result; on
  // failure the error text is printed.
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
}

// The 1024 by 680 floor is checked three ways: the size hint handed to the window manager, a
// resize requested from outside with xdotool, and one requested through GTK itself.
TEST_F(GtkWindowTest, CannotBeMadeSmallerThan1024x680) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    GtkWindow* native = native_window(window);
    // xprop and xdotool take the X window id as a decimal string.
    const std::string id = std::to_string(x_window_id(native));
    // The window manager enforces what the window tells it.
    EXPECT_THAT(command_output("xprop -id " + id + " WM_NORMAL_HINTS"),
                HasSubstr("minimum size: 1024 by 680"));

    // A resize from outside, through the window manager.
    const auto shows_size = [&](const std::string& width, const std::string& height) {
      // Polls for up to 20 s. Each try spins the main loop for 20 ms so pending events are
      // handled, then looks for whole lines; the newline keeps "Width: 1024" from also matching
      // "Width: 10240".
      return wait_until([&] {
        spin_for(20ms);
        const std::string info = xwininfo(native);
        return info.find("Width: " + width + "\n") != std::string::npos &&
               info.find("Height: " + height + "\n") != std::string::npos;
      }, 20s);
    };
    // 500 by 300 is below the minimum on both axes, so the window is expected to settle at exactly
    // 1024 by 680 rather than at the requested size.
    command_output("xdotool windowsize " + id + " 500 300");
    EXPECT_TRUE(shows_size("1024", "680")) << xwininfo(native);

    // A resize from inside GTK: the window stays at its minimum.
    gtk_window_resize(native, 600, 400);
    // A fixed half-second spin gives GTK time to act on the request before its own idea of the
    // size is read back.
    spin_for(500ms);
    int width = 0, height = 0;
    gtk_window_get_size(native, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 680);
    EXPECT_TRUE(shows_size("1024", "680")) << xwininfo(native);

    // Larger sizes are granted.
    command_output("xdotool windowsize " + id + " 1200 800");
    // A request above the minimum, 1200 by 800, must be granted exactly, which shows the earlier
    // results came from the minimum and not from a size that cannot change.
    EXPECT_TRUE(shows_size("1200", "800")) << xwininfo(native);
  });
  ASSERT_TRUE(status) << status.error();
}

// What the window manager has set on the window (_NET_WM_STATE).
std::string wm_state(GtkWindow* window) {
  // The raw xprop output is returned; callers only search it for the FULLSCREEN atom.
  return command_output("xprop -id " + std::to_string(x_window_id(window)) + " _NET_WM_STATE");
}

TEST_F(GtkWindowTest, FullScreenIsAnnouncedEnteredAndLeft) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    GtkWindow* native = native_window(window);
    std::vector<std::string> seen;
    // The subscription stays alive for the whole callback and appends one word per relevant event
    // to seen. The enter announcement also samples the window manager state at that moment, so an
    // announcement sent after the request took effect records "late enter" and fails the final
    // comparison.
    auto subscription = window->subscribe([&](const shell::WindowEvent& event) {
      using Kind = shell::WindowEvent::Kind;
      if (event.kind == Kind::WillEnterFullscreen) {
        // Announced before the request: the window manager has not acted.
        seen.push_back(wm_state(native).find("FULLSCREEN") == std::string::npos ? "will enter" : "late enter");
      } else if (event.kind == Kind::WillExitFullscreen) {
        seen.push_back("will exit");
      } else if (event.kind == Kind::StateChanged) {
        seen.push_back(event.state.fullscreen ? "full screen" : "windowed");
      }
    });
    EXPECT_EQ(window->is_fullscreen(), Result<bool>(false));
    EXPECT_EQ(window->is_resizable(), Result<bool>(true));
    ASSERT_TRUE(window->set_fullscreen(true));
    // Entering full screen is asynchronous, so the test waits for is_fullscreen to turn true
    // before reading _NET_WM_STATE.
    EXPECT_TRUE(wait_until([&] { return window->is_fullscreen() == Result<bool>(true); }));
    EXPECT_THAT(wm_state(native), HasSubstr("_NET_WM_STATE_FULLSCREEN"));
    ASSERT_TRUE(window->set_fullscreen(true));  // already: nothing to announce
    ASSERT_TRUE(window->set_fullscreen(false));
    EXPECT_TRUE(wait_until([&] { return window->is_fullscreen() == Result<bool>(false); }));
    EXPECT_THAT(wm_state(native), testing::Not(HasSubstr("_NET_WM_STATE_FULLSCREEN")));
    // Exactly four events in this order: the repeated request added nothing, and each announcement
    // came before its state change.
    EXPECT_THAT(seen, testing::ElementsAre("will enter", "full screen", "will exit", "windowed"));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWindowTest, UnminimizeBringsAMinimizedWindowBack) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    // The window is minimized directly through GTK, bypassing the window object, and the test
    // waits for the X server to report it unmapped; only the way back goes through unminimize.
    gtk_window_iconify(native_window(window));
    ASSERT_TRUE(wait_until([&] {
      spin_for(20ms);
      return xwininfo(native_window(window)).find("IsUnMapped") != std::string::npos;
    }));
    ASSERT_TRUE(window->unminimize());
    EXPECT_TRUE(wait_until([&] {
      spin_for(20ms);
      return xwininfo(native_window(window)).find("IsViewable") != std::string::npos;
    }));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWindowTest, PageIsPaintedUpToTheTopEdge) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    // A distinctive solid colour makes any pixel that is not the page, such as a title bar, stand
    // out.
    ASSERT_TRUE(window->main_webview()->evaluate_script(
        "document.documentElement.style.background = 'rgb(200, 30, 60)'"));
    const Rgb page{200, 30, 60};
    GtkWindow* native = native_window(window);
    // Where a title bar would be (GTK's default one is 46 px tall), and at
    // the corners, the screen shows the page.
    ASSERT_TRUE(wait_for_pixel(native, 720, 0, page));
    // The four corners of the 1440 by 900 window, points at y 0, 1, 20 and 45 inside the band a 46
    // px title bar would cover, and one at y 60 just below it.
    for (auto [x, y] : {std::pair{0, 0}, {1439, 0}, {720, 1}, {10, 20}, {720, 45}, {1430, 60},
                        {0, 899}, {1439, 899}}) {
      int left, top;
      // Pixels are read in screen coordinates, so each point is offset by the window's current
      // origin.
      window_origin(native, left, top);
      EXPECT_EQ(screen_pixel(left + x, top + y), page) << "at " << x << "," << y;
    }
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWindowTest, SidebarMaterialShowsThroughTransparentPageAndDimsWhenInactive) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    shell::WindowOptions options = main_window_options();
    options.backdrop = shell::WindowBackdrop::Sidebar;
    auto window = create_window(app, shell, options, main_webview_options());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    ASSERT_TRUE(window->focus());
    // The material colour depends on whether the window is active, so the test waits until GTK
    // reports it focused before sampling.
    ASSERT_TRUE(wait_until([&] { return gtk_window_is_active(native_window(window)); }));
    // A transparent page background lets the backdrop beneath the webview reach the screen.
    ASSERT_TRUE(window->main_webview()->evaluate_script(
        "document.documentElement.style.background = 'transparent'"));

    // Scales each colour component by 255 and adds 0.5 before the cast truncates, which rounds to
    // nearest: 0.5 becomes 127.5 + 0.5 = 128.
    auto to_rgb = [](shell::gtk::MaterialColor color) {
      return Rgb{static_cast<int>(color.red * 255 + 0.5), static_cast<int>(color.green * 255 + 0.5),
                 static_cast<int>(color.blue * 255 + 0.5)};
    };
    // Xvfb has no compositor, so the material is opaque here.
    const Rgb active = to_rgb(shell::gtk::material_color(shell::Theme::Light, true, false));
    const Rgb inactive = to_rgb(shell::gtk::material_color(shell::Theme::Light, false, false));
    // The focused and unfocused colours must differ, or the dimming check further down could pass
    // without any change.
    ASSERT_NE(active, inactive);
    EXPECT_TRUE(wait_for_pixel(native_window(window), 700, 450, active));

    // Another window takes the focus: the material goes flat.
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(other), 1500, 900);
    gtk_widget_show(other);
    gtk_window_present_with_time(GTK_WINDOW(other), gtk_get_current_event_time());
    EXPECT_TRUE(wait_until([&] { return !gtk_window_is_active(native_window(window)); }));
    EXPECT_TRUE(wait_for_pixel(native_window(window), 700, 450, inactive));

    // The dark variant is one switch away.
    ASSERT_TRUE(window->set_theme(shell::Theme::Dark));
    // The main window is still inactive at this point, so the expected colour is the dark theme's
    // inactive one.
    EXPECT_TRUE(wait_for_pixel(native_window(window), 700, 450,
                               to_rgb(shell::gtk::material_color(shell::Theme::Dark,
                                                                  false, false))));
    gtk_widget_destroy(other);
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
