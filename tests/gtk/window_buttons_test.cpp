// The window's own buttons on GTK: real buttons placed where they are asked
// for, snapped to device pixels, drawn above every webview, never moved by
// the window's own changes, and switched with the window's theme.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "display_session.h"
#include "shell/gtk/handles.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

// A spot of each round off its symbol (the centre's row is the symbol's).
constexpr Rgb kCloseLight{0xFF, 0x5F, 0x57};
constexpr Rgb kCloseDark{0xE0, 0x48, 0x3E};

// Starts from the main window's options and adds a default `WindowButtons`, so the window has
// buttons of its own. Without this, `set_button_geometry` is refused, as the last `TEST_F` shows
// with a plain window.
shell::WindowOptions window_with_buttons() {
  shell::WindowOptions options = main_window_options();
  options.buttons = shell::WindowButtons{};
  return options;
}

// Returns null when the window has no GTK core or no buttons, so every caller must check the
// result before using it.
GtkWidget* button(const shell::WindowRef& window, shell::gtk::ButtonKind kind) {
  const shell::gtk::WindowCore* core = shell::gtk::window_core(*window);
  return core != nullptr && core->buttons() != nullptr ? core->buttons()->button(kind) : nullptr;
}

// "x,y widthxheight" of the widget's allocation in the window's content.
std::string placed(const shell::WindowRef& window, shell::gtk::ButtonKind kind) {
  // A missing button becomes the text "<no button>", so a polling comparison keeps failing instead
  // of dereferencing null.
  GtkWidget* widget = button(window, kind);
  if (widget == nullptr) return "<no button>";
  // This core is non-null here, because `button` only returns a widget when the core and its
  // buttons exist.
  const shell::gtk::WindowCore* core = shell::gtk::window_core(*window);
  int x = 0, y = 0;
  // Positions are taken relative to the content widget rather than the toplevel, so the expected
  // strings in the tests are content coordinates.
  gtk_widget_translate_coordinates(widget, core->content(), 0, 0, &x, &y);
  return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(gtk_widget_get_allocated_width(widget)) +
         "x" + std::to_string(gtk_widget_get_allocated_height(widget));
}

// Polls through `wait_until`, because allocations only settle after later layout passes. It
// returns false when the three strings never match together before the wait gives up.
bool placed_at(const shell::WindowRef& window, const std::string& close, const std::string& minimize,
               const std::string& maximize) {
  using shell::gtk::ButtonKind;
  return wait_until([&] {
    return placed(window, ButtonKind::Close) == close && placed(window, ButtonKind::Minimize) == minimize &&
           placed(window, ButtonKind::Maximize) == maximize;
  });
}

// Used only to build failure messages, so a failed `placed_at` shows where all three buttons
// actually ended up.
std::string all_placed(const shell::WindowRef& window) {
  using shell::gtk::ButtonKind;
  return placed(window, ButtonKind::Close) + " / " + placed(window, ButtonKind::Minimize) + " / " +
         placed(window, ButtonKind::Maximize);
}

class WindowButtonsTest : public testing::Test {
 protected:
  // The display session is started once for the whole suite, while each test gets a fresh
  // `ShellRun` member.
  static void SetUpTestSuite() { ensure_display_session(); }

  ShellRun shell;
};

TEST_F(WindowButtonsTest, StayWhereAskedThroughResizeMaximiseFullScreenAndChildWebviews) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_window(app, shell, window_with_buttons(), main_webview_options());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    // Worked example from the expectations: x 40 gives a 14-px widget starting at 33 (7 to its
    // left), y 30 gives a top of 23, and the third value, 25, is the step between the left edges:
    // 33, 58, 83.
    ASSERT_TRUE(window->set_button_geometry({40, 30, 25}));
    ASSERT_TRUE(placed_at(window, "33,23 14x14", "58,23 14x14", "83,23 14x14")) << all_placed(window);
    // Samples the native window rather than the content, at 40,26, inside the close button's
    // round.
    EXPECT_TRUE(wait_for_pixel(native_window(window), 40, 26, kCloseLight));

    // The window's own changes never move them.
    ASSERT_TRUE(window->set_frame({100, 80, 1100, 720}));
    // Waits for the new width to take effect before checking, so the placement is checked after
    // the resize, not before it.
    ASSERT_TRUE(wait_until([&] { return window->frame()->width == 1100; }));
    EXPECT_TRUE(placed_at(window, "33,23 14x14", "58,23 14x14", "83,23 14x14")) << all_placed(window);
    ASSERT_TRUE(window->maximize());
    ASSERT_TRUE(wait_until([&] { return window->state()->maximized; }));
    EXPECT_TRUE(placed_at(window, "33,23 14x14", "58,23 14x14", "83,23 14x14")) << all_placed(window);
    // The return to normal size is not awaited on its own; the fullscreen wait that follows covers
    // the window settling.
    ASSERT_TRUE(window->unmaximize());
    ASSERT_TRUE(window->set_fullscreen(true));
    ASSERT_TRUE(wait_until([&] { return window->state()->fullscreen; }));
    EXPECT_TRUE(placed_at(window, "33,23 14x14", "58,23 14x14", "83,23 14x14")) << all_placed(window);
    ASSERT_TRUE(window->set_fullscreen(false));
    // Leaves fullscreen before adding the child, so the child webview is laid over a normal
    // window.
    ASSERT_TRUE(wait_until([&] { return !window->state()->fullscreen; }));

    // A child webview added over them afterwards is drawn beneath them.
    shell::WebviewOptions child;
    child.label = "over-the-buttons";
    child.url = "data:text/html,<body style='background:rgb(0,0,255)'>";
    // The child sits at 0,0 and measures 300x200, which covers the buttons' area shown above.
    ASSERT_TRUE(window->add_child_webview(child, {0, 0}, {300, 200}));
    // Seeing the child's own colour first proves it has painted. The close-button pixel that
    // follows therefore shows the buttons are drawn above the child, not just that the child has
    // not drawn yet.
    EXPECT_TRUE(wait_for_pixel(native_window(window), 120, 100, Rgb{0, 0, 255}));
    EXPECT_TRUE(wait_for_pixel(native_window(window), 40, 26, kCloseLight));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(WindowButtonsTest, ThemeSwitchesTheButtonsAndTheMenusTogether) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_window(app, shell, window_with_buttons(), main_webview_options());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    ASSERT_TRUE(window->set_button_geometry({28, 22, 23}));
    // Waits for the light colour before switching, so the later dark pixel is known to be a
    // change.
    ASSERT_TRUE(wait_for_pixel(native_window(window), 28, 18, kCloseLight));
    GtkSettings* settings = gtk_settings_get_default();
    // Reads GTK's default settings object directly, independent of what the window draws.
    auto prefers_dark = [&] {
      gboolean dark = FALSE;
      g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
      return dark != FALSE;
    };

    ASSERT_TRUE(window->set_theme(shell::Theme::Dark));
    // In the same turn: nothing waits for a later frame to switch.
    EXPECT_TRUE(prefers_dark());
    // Unlike the setting, the pixels are polled, since drawing happens on a later frame.
    EXPECT_TRUE(wait_for_pixel(native_window(window), 28, 18, kCloseDark));
    ASSERT_TRUE(window->set_theme(shell::Theme::Light));
    // The same check with no wait after switching back, covering both directions.
    EXPECT_FALSE(prefers_dark());
    EXPECT_TRUE(wait_for_pixel(native_window(window), 28, 18, kCloseLight));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(WindowButtonsTest, RefusedWithoutButtonsOrWithGeometryThatIsNotANumber) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_window(app, shell, window_with_buttons(), main_webview_options());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    ASSERT_TRUE(window->set_button_geometry({40, 30, 25}));
    // NaN in the first field and infinity in the third are each refused. The next line confirms
    // that the earlier placement survives both refusals.
    EXPECT_FALSE(window->set_button_geometry({std::nan(""), 30, 25}));
    EXPECT_FALSE(window->set_button_geometry({40, 30, INFINITY}));
    EXPECT_TRUE(placed_at(window, "33,23 14x14", "58,23 14x14", "83,23 14x14")) << all_placed(window);

    shell::WindowOptions plain = main_window_options();
    plain.label = "plain";
    shell::WebviewOptions plain_webview = main_webview_options();
    plain_webview.label = "plain";
    // A second window with its own window and webview labels, built from the main options without
    // `buttons`. It is never shown, yet the refusal still comes back.
    auto without = create_window(app, shell, plain, plain_webview);
    ASSERT_NE(without, nullptr);
    // The exact error text is compared; `.error()` is called on a result that is expected to have
    // failed.
    EXPECT_EQ(without->set_button_geometry({28, 22, 23}).error(), "the window has no buttons of its own");
  });
  ASSERT_TRUE(status) << status.error();
}

// Its own process (CTest runs each test alone), so GTK starts at scale 2.
TEST(WindowButtonsAtScale2, SnapToHalfPoints) {
  // Set before the display session and `ShellRun` start, so GTK reads the scale when it starts.
  // The final 1 overwrites any value already in the environment.
  setenv("GDK_SCALE", "2", 1);
  ensure_display_session();
  ShellRun shell;
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_window(app, shell, window_with_buttons(), main_webview_options());
    ASSERT_NE(window, nullptr);
    // The scale is checked before showing, so what follows is known to run at 2.
    ASSERT_EQ(window->scale_factor(), Result<double>(2.0));
    ASSERT_TRUE(show_and_wait(window));
    // 28.3 → 28.5: the round starts at 21.5, half a point into a widget
    // placed at 21 and one point larger.
    ASSERT_TRUE(window->set_button_geometry({28.3, 22.3, 23.26}));
    // The expected sizes are not all equal (15, 14, 15 wide), unlike the uniform 14x14 at scale 1.
    EXPECT_TRUE(placed_at(window, "21,15 15x15", "45,15 14x15", "68,15 15x15")) << all_placed(window);
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
