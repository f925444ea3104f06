// The main window on GTK: hidden until shown, its size and minimum size, no
// visible title bar, and the sidebar material behind a transparent page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "chrome/gtk/sidebar_material.h"
#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using testing::HasSubstr;

std::string xwininfo(GtkWindow* window) {
  return command_output("xwininfo -id " + std::to_string(x_window_id(window)));
}

class GtkWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  // Shows `window` and waits until the X server has it on screen.
  static bool show_and_wait(shell::gtk::GtkShellWindow& window) {
    if (!window.show()) return false;
    // Mapped for the X server, not just for GTK: with a window manager the
    // map request goes through it first.
    return wait_until([&] {
      spin_for(20ms);
      return xwininfo(window.native()).find("Map State: IsViewable") != std::string::npos;
    });
  }

  // Waits until the screen shows `expected` at (x, y) of the window's content.
  static bool wait_for_pixel(GtkWindow* window, int x, int y, Rgb expected) {
    Rgb seen;
    const bool found = wait_until([&] {
      int left, top;
      window_origin(window, left, top);
      seen = screen_pixel(left + x, top + y);
      return seen == expected;
    }, 10s);
    if (!found) {
      ADD_FAILURE() << "at " << x << "," << y << " the screen shows " << seen.red << ","
                    << seen.green << "," << seen.blue << ", not " << expected.red << ","
                    << expected.green << "," << expected.blue;
    }
    return found;
  }

  ShellRun shell;
};

TEST_F(GtkWindowTest, StaysHiddenUntilShownThenOpensAt1440x900) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    spin_for(300ms);  // the start page has loaded; nothing may show it
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window->native())));
    EXPECT_EQ(command_output("xdotool search --onlyvisible --name '^KESTRIMO$'"), "");

    ASSERT_TRUE(show_and_wait(*window));
    const std::string info = xwininfo(window->native());
    EXPECT_THAT(info, HasSubstr("Map State: IsViewable"));
    EXPECT_THAT(info, HasSubstr("Width: 1440"));
    EXPECT_THAT(info, HasSubstr("Height: 900"));
    EXPECT_NE(command_output("xdotool search --onlyvisible --name '^KESTRIMO$'"), "");
    // The page gets the whole window: no title bar takes room from it.
    WebKitWebView* view = WEBKIT_WEB_VIEW(window->webview().widget());
    EXPECT_EQ(evaluate(view, "[innerWidth, innerHeight]"), "[1440,900]");
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
}

TEST_F(GtkWindowTest, CannotBeMadeSmallerThan1024x680) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(*window));
    GtkWindow* native = window->native();
    const std::string id = std::to_string(x_window_id(native));
    // The window manager enforces what the window tells it.
    EXPECT_THAT(command_output("xprop -id " + id + " WM_NORMAL_HINTS"),
                HasSubstr("minimum size: 1024 by 680"));

    // A resize from outside, through the window manager.
    command_output("xdotool windowsize " + id + " 500 300");
    spin_for(500ms);
    EXPECT_THAT(xwininfo(native), HasSubstr("Width: 1024"));
    EXPECT_THAT(xwininfo(native), HasSubstr("Height: 680"));

    // A resize from inside GTK.
    gtk_window_resize(native, 600, 400);
    spin_for(500ms);
    int width = 0, height = 0;
    gtk_window_get_size(native, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 680);

    // Larger sizes are granted.
    command_output("xdotool windowsize " + id + " 1200 800");
    spin_for(500ms);
    EXPECT_THAT(xwininfo(native), HasSubstr("Width: 1200"));
    EXPECT_THAT(xwininfo(native), HasSubstr("Height: 800"));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWindowTest, ReportsFullScreenAndResizableState) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(*window));
    EXPECT_EQ(window->is_fullscreen(), Result<bool>(false));
    EXPECT_EQ(window->is_resizable(), Result<bool>(true));
    gtk_window_fullscreen(window->native());
    EXPECT_TRUE(wait_until([&] { return window->is_fullscreen() == Result<bool>(true); }, 5s));
    gtk_window_unfullscreen(window->native());
    EXPECT_TRUE(wait_until([&] { return window->is_fullscreen() == Result<bool>(false); }, 5s));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWindowTest, UnminimizeBringsAMinimizedWindowBack) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(*window));
    gtk_window_iconify(window->native());
    ASSERT_TRUE(wait_until([&] {
      spin_for(20ms);
      return xwininfo(window->native()).find("IsUnMapped") != std::string::npos;
    }));
    ASSERT_TRUE(window->unminimize());
    EXPECT_TRUE(wait_until([&] {
      spin_for(20ms);
      return xwininfo(window->native()).find("IsViewable") != std::string::npos;
    }));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWindowTest, PageIsPaintedUpToTheTopEdge) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(*window));
    ASSERT_TRUE(window->webview().evaluate_script(
        "document.documentElement.style.background = 'rgb(200, 30, 60)'"));
    const Rgb page{200, 30, 60};
    GtkWindow* native = window->native();
    // Where a title bar would be (GTK's default one is 46 px tall), and at
    // the corners, the screen shows the page.
    ASSERT_TRUE(wait_for_pixel(native, 720, 0, page));
    for (auto [x, y] : {std::pair{0, 0}, {1439, 0}, {720, 1}, {10, 20}, {720, 45}, {1430, 60},
                        {0, 899}, {1439, 899}}) {
      int left, top;
      window_origin(native, left, top);
      EXPECT_EQ(screen_pixel(left + x, top + y), page) << "at " << x << "," << y;
    }
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWindowTest, SidebarMaterialShowsThroughTransparentPageAndDimsWhenInactive) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->add_sidebar_material());
    ASSERT_TRUE(show_and_wait(*window));
    ASSERT_TRUE(window->focus());
    ASSERT_TRUE(wait_until([&] { return gtk_window_is_active(window->native()); }));
    ASSERT_TRUE(window->webview().evaluate_script(
        "document.documentElement.style.background = 'transparent'"));

    auto to_rgb = [](chrome::gtk::MaterialColor color) {
      return Rgb{static_cast<int>(color.red * 255 + 0.5), static_cast<int>(color.green * 255 + 0.5),
                 static_cast<int>(color.blue * 255 + 0.5)};
    };
    // Xvfb has no compositor, so the material is opaque here.
    const Rgb active = to_rgb(chrome::gtk::material_color(chrome::gtk::Appearance::Light, true, false));
    const Rgb inactive = to_rgb(chrome::gtk::material_color(chrome::gtk::Appearance::Light, false, false));
    ASSERT_NE(active, inactive);
    EXPECT_TRUE(wait_for_pixel(window->native(), 700, 450, active));

    // Another window takes the focus: the material goes flat.
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(other), 1500, 900);
    gtk_widget_show(other);
    gtk_window_present_with_time(GTK_WINDOW(other), gtk_get_current_event_time());
    EXPECT_TRUE(wait_until([&] { return !gtk_window_is_active(window->native()); }));
    EXPECT_TRUE(wait_for_pixel(window->native(), 700, 450, inactive));

    // The dark variant is one switch away.
    window->sidebar_material()->set_appearance(chrome::gtk::Appearance::Dark);
    EXPECT_TRUE(wait_for_pixel(window->native(), 700, 450,
                               to_rgb(chrome::gtk::material_color(chrome::gtk::Appearance::Dark,
                                                                  false, false))));
    gtk_widget_destroy(other);
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
