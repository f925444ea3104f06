// The window chrome on the real GTK shell: the buttons of a shell window
// act through the shell (close asks the application to exit, minimise and
// maximise do so on screen), and the window's appearance switches the
// sidebar material and the buttons in the same frame.
#include "chrome/gtk/gtk_chrome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "chrome/gtk/sidebar_material.h"
#include "screen.h"
#include "tests/gtk/shell_harness.h"
#include "traffic_lights/controller.h"

namespace kestrimo::chrome::gtk {
namespace {

using namespace std::chrono_literals;

using chrome_test::Pixel;
using gtk_test::ShellRun;

Pixel fill_of(ButtonKind kind, chrome::Appearance appearance) {
  const Rgb fill = button_colors(kind, appearance).fill;
  return chrome_test::pixel_of(fill.red, fill.green, fill.blue);
}

bool is_material(const Pixel& pixel, Appearance appearance) {
  for (bool active : {true, false}) {
    const MaterialColor colour = material_color(appearance, active, false);
    if (pixel == chrome_test::pixel_of(colour.red, colour.green, colour.blue)) return true;
  }
  return false;
}

bool x_state_has(GtkWindow* window, const std::string& atom) {
  return gtk_test::command_output("xprop -id " + std::to_string(gtk_test::x_window_id(window)) +
                                  " _NET_WM_STATE")
             .find(atom) != std::string::npos;
}

// A shown main window on a blank (transparent) page, its chrome, and the
// buttons placed at (80, 30) with 23 points between them.
struct ChromedWindow {
  ChromedWindow(const shell::AppHandle& app, ShellRun& run) {
    window = gtk_test::create_main_window(app, run);
    if (!window || !gtk_test::load(run, window->main_webview(), "about:blank")) return;
    (void)window->add_sidebar_material();
    if (!gtk_test::show_and_wait(window)) return;
    auto made = provider.window_for(app, window);
    if (!made) {
      ADD_FAILURE() << made.error();
      return;
    }
    chrome = *made;
    layer = GTK_WIDGET(window->native_handle().top_layer);
    auto controller = traffic_lights::set_geometry(chrome, {80, 30, 23}, app);
    controller->store({80, 30, 23});
    controller->layout();
  }
  ~ChromedWindow() { traffic_lights::MAIN.reset(); }

  bool ready() const { return chrome != nullptr; }
  Pixel pixel(double x, double y) const { return chrome_test::screen_pixel(layer, x, y); }
  void click(double x, double y) const {
    chrome_test::move_pointer(chrome_test::on_screen(layer, x, y));
    chrome_test::press_primary();
    chrome_test::release_primary();
  }
  // Clicks at (x, y) until `done` holds, up to three times, as a user
  // clicks again when nothing happened: on a loaded display a click that
  // comes while the window manager is still carrying out the previous
  // change can be lost.
  bool click_until(double x, double y, const std::function<bool()>& done) const {
    for (int attempt = 0; attempt < 3; ++attempt) {
      click(x, y);
      if (gtk_test::wait_until(done, 15s)) return true;
    }
    return false;
  }
  GtkWindow* native() const { return gtk_test::native_window(window); }

  GtkChromeProvider provider;
  shell::WindowRef window;
  std::shared_ptr<Window> chrome;
  GtkWidget* layer = nullptr;
};

class WindowChromeTest : public testing::Test {
 protected:
  ShellRun shell;
};

TEST_F(WindowChromeTest, CloseButtonAsksTheApplicationToExit) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    ChromedWindow chromed(app, shell);
    ASSERT_TRUE(chromed.ready());
    ASSERT_TRUE(chrome_test::wait_until(
        [&] { return chromed.pixel(80, 25) == fill_of(ButtonKind::Close, chrome::Appearance::Light); }));
    chromed.click(80, 30);
    ASSERT_TRUE(gtk_test::wait_until([&] { return shell.exit_requested(); }));
    EXPECT_TRUE(gtk_test::wait_until([&] { return !gtk_test::x_viewable(chromed.native()); }))
        << "the window is still on screen";
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(WindowChromeTest, MinimiseAndMaximiseButtonsActOnScreen) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    ChromedWindow chromed(app, shell);
    ASSERT_TRUE(chromed.ready());
    const Pixel minimize = fill_of(ButtonKind::Minimize, chrome::Appearance::Light);
    ASSERT_TRUE(chrome_test::wait_until([&] { return chromed.pixel(103, 25) == minimize; }));

    ASSERT_TRUE(chromed.click_until(103, 30, [&] {
      return gtk_test::xwininfo(chromed.native()).find("IsUnMapped") != std::string::npos;
    })) << "minimised, yet on screen";
    EXPECT_FALSE(shell.exit_requested());

    ASSERT_TRUE(chromed.window->unminimize());
    ASSERT_TRUE(gtk_test::wait_until([&] { return gtk_test::x_viewable(chromed.native()); }));
    const Pixel maximize = fill_of(ButtonKind::Maximize, chrome::Appearance::Light);
    ASSERT_TRUE(chrome_test::wait_until([&] { return chromed.pixel(126, 25) == maximize; }));
    ASSERT_TRUE(chromed.click_until(126, 30, [&] { return x_state_has(chromed.native(), "MAXIMIZED_HORZ"); }))
        << "not maximised";
    // The buttons stay at the page's place in the maximised window.
    ASSERT_TRUE(chrome_test::wait_until([&] { return chromed.pixel(126, 25) == maximize; }));
    EXPECT_TRUE(chromed.click_until(126, 30, [&] { return !x_state_has(chromed.native(), "MAXIMIZED_HORZ"); }))
        << "not restored";
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(WindowChromeTest, AppearanceSwitchesMaterialAndButtonsInTheSameFrame) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    ChromedWindow chromed(app, shell);
    ASSERT_TRUE(chromed.ready());
    ASSERT_TRUE(chrome_test::wait_until([&] {
      return is_material(chromed.pixel(600, 400), Appearance::Light) &&
             chromed.pixel(80, 25) == fill_of(ButtonKind::Close, chrome::Appearance::Light);
    })) << "material " << chrome_test::describe(chromed.pixel(600, 400));

    for (chrome::Appearance appearance :
         {chrome::Appearance::Dark, chrome::Appearance::Light, chrome::Appearance::Dark}) {
      chromed.chrome->set_appearance(appearance);
      EXPECT_EQ(chromed.chrome->appearance(), appearance);
      const Appearance material = appearance == chrome::Appearance::Dark ? Appearance::Dark : Appearance::Light;
      const Pixel button = fill_of(ButtonKind::Close, appearance);
      bool both = false;
      ASSERT_TRUE(chrome_test::wait_until([&] {
        const Pixel behind = chromed.pixel(600, 400);
        const Pixel close = chromed.pixel(80, 25);
        const bool material_changed = is_material(behind, material);
        const bool button_changed = close == button;
        EXPECT_EQ(material_changed, button_changed)
            << "material " << chrome_test::describe(behind) << ", button " << chrome_test::describe(close);
        both = material_changed && button_changed;
        return both || material_changed != button_changed;
      }));
      EXPECT_TRUE(both);
    }
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::chrome::gtk
