// Each window option that GTK can carry out, as the window manager and the X
// server see it (xprop, xwininfo) or as the window then behaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using testing::HasSubstr;
using testing::Not;

std::string xprop(GtkWindow* window, const std::string& property) {
  // Runs xprop on the window's X id for a single property and returns its text.
  return command_output("xprop -id " + std::to_string(x_window_id(window)) + " " + property);
}

// One parameterised case: `name` names the test instance, `set` edits the options before the
// window is created, and `check` inspects the result.
struct OptionCase {
  const char* name;
  std::function<void(shell::WindowOptions&)> set;
  // Runs with the window shown.
  std::function<void(const shell::WindowRef&, GtkWindow*)> check;
  // Lets gtest print a case by its name instead of dumping its bytes.
  friend void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }
};

// Turns success into "ok", so `EXPECT_EQ` against an expected error message shows "ok" when a call
// unexpectedly succeeds.
std::string error_of(const Status& status) { return status ? "ok" : status.error(); }

// The functions the window tells the window manager it may offer
// (_MOTIF_WM_HINTS): all when it says nothing.
enum MotifFunction { kResize = 0x2, kMove = 0x4, kMinimize = 0x8, kMaximize = 0x10, kClose = 0x20 };
// Returns every function when the property cannot be parsed as two hex values, when bit 0x1 of
// flags is clear, or when bit 0x1 of functions is set. Otherwise it returns the listed functions
// as they are.
int motif_functions(GtkWindow* window) {
  const std::string hints = xprop(window, "_MOTIF_WM_HINTS");
  unsigned flags = 0, functions = 0;
  if (std::sscanf(hints.c_str(), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = %x, %x", &flags, &functions) != 2 ||
      (flags & 0x1) == 0 || (functions & 0x1) != 0) {
    return kResize | kMove | kMinimize | kMaximize | kClose;
  }
  return int(functions);
}

// Each entry becomes its own test instance, named by its first field.
const OptionCase kOptions[] = {
    {"Title", [](auto& o) { o.title = "Some title"; },
     [](auto&, GtkWindow* native) { EXPECT_THAT(xprop(native, "_NET_WM_NAME"), HasSubstr("\"Some title\"")); }},
    {"Position", [](auto& o) { o.position = shell::Point{310, 170}; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_THAT(xwininfo(native), HasSubstr("Absolute upper-left X:  310"));
       EXPECT_THAT(xwininfo(native), HasSubstr("Absolute upper-left Y:  170"));
       // The shell's frame must agree with the X position.
       EXPECT_EQ(window->frame()->x, 310);
     }},
    {"MaximumSize", [](auto& o) { o.max_size = shell::Size{1500, 1000}; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_THAT(xprop(native, "WM_NORMAL_HINTS"), HasSubstr("maximum size: 1500 by 1000"));
       EXPECT_EQ(window->max_size(), Result<std::optional<shell::Size>>(shell::Size{1500, 1000}));
       // The reported minimum size is checked alongside the maximum, so setting the maximum is
       // seen to leave it at 1024x680.
       EXPECT_EQ(window->min_size(), Result<shell::Size>(shell::Size{1024, 680}));
     }},
    {"NotResizable", [](auto& o) { o.resizable = false; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_EQ(window->is_resizable(), Result<bool>(false));
       // A non-resizable window refuses `toggle_maximize` with the resize message, not the
       // maximize one.
       EXPECT_EQ(error_of(window->toggle_maximize()), "the window cannot be resized");
       EXPECT_THAT(xprop(native, "_NET_WM_ALLOWED_ACTIONS"), Not(HasSubstr("_NET_WM_ACTION_RESIZE")));
     }},
    {"NotMaximizable", [](auto& o) { o.maximizable = false; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_EQ(error_of(window->toggle_maximize()), "the window cannot be maximized");
       EXPECT_EQ(error_of(window->maximize()), "the window cannot be maximized");
       EXPECT_FALSE(window->state()->maximized);
       // Exactly the maximize function must be missing; the other four stay.
       EXPECT_EQ(motif_functions(native), kResize | kMove | kMinimize | kClose);
     }},
    {"NotMinimizable", [](auto& o) { o.minimizable = false; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_EQ(error_of(window->minimize()), "the window cannot be minimized");
       EXPECT_EQ(motif_functions(native), kResize | kMove | kMaximize | kClose);
     }},
    {"NotClosable", [](auto& o) { o.closable = false; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_EQ(error_of(window->request_close()), "the window cannot be closed");
       EXPECT_EQ(motif_functions(native), kResize | kMove | kMinimize | kMaximize);
     }},
    {"AlwaysOnTop", [](auto& o) { o.always_on_top = true; },
     [](auto&, GtkWindow* native) { EXPECT_THAT(xprop(native, "_NET_WM_STATE"), HasSubstr("_NET_WM_STATE_ABOVE")); }},
    {"AlwaysOnBottom", [](auto& o) { o.always_on_bottom = true; },
     [](auto&, GtkWindow* native) { EXPECT_THAT(xprop(native, "_NET_WM_STATE"), HasSubstr("_NET_WM_STATE_BELOW")); }},
    {"AllWorkspaces", [](auto& o) { o.all_workspaces = true; },
     [](auto&, GtkWindow* native) { EXPECT_THAT(xprop(native, "_NET_WM_DESKTOP"), HasSubstr("= 4294967295")); }},
    {"SkipTaskbar", [](auto& o) { o.skip_taskbar = true; },
     [](auto&, GtkWindow* native) {
       EXPECT_THAT(xprop(native, "_NET_WM_STATE"), HasSubstr("_NET_WM_STATE_SKIP_TASKBAR"));
     }},
    {"NotFocusable", [](auto& o) { o.focusable = false; },
     [](auto&, GtkWindow* native) {
       EXPECT_THAT(xprop(native, "WM_HINTS"), HasSubstr("Client accepts input or input focus: False"));
     }},
    {"MaximizedAtStart", [](auto& o) { o.maximized = true; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_TRUE(wait_until([&] { return window->state()->maximized; }));
       EXPECT_THAT(xprop(native, "_NET_WM_STATE"), HasSubstr("_NET_WM_STATE_MAXIMIZED_VERT"));
     }},
    {"FullscreenAtStart", [](auto& o) { o.fullscreen = true; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_TRUE(wait_until([&] { return window->is_fullscreen() == Result<bool>(true); }));
       EXPECT_THAT(xprop(native, "_NET_WM_STATE"), HasSubstr("_NET_WM_STATE_FULLSCREEN"));
     }},
    {"DarkTheme", [](auto& o) { o.theme = shell::Theme::Dark; },
     [](const shell::WindowRef& window, GtkWindow* native) {
       EXPECT_THAT(xprop(native, "_GTK_THEME_VARIANT"), HasSubstr("\"dark\""));
       // Switches to light while the window is shown. The property is polled because it is updated
       // on the X server.
       ASSERT_TRUE(window->set_theme(shell::Theme::Light));
       EXPECT_TRUE(wait_until([&] { return xprop(native, "_GTK_THEME_VARIANT").find("\"light\"") != std::string::npos; }));
     }},
    {"Transparent", [](auto& o) { o.transparent = true; },
     [](auto&, GtkWindow* native) { EXPECT_THAT(xwininfo(native), HasSubstr("Depth: 32")); }},
    {"Opaque", [](auto& o) { o.transparent = false; },
     [](auto&, GtkWindow* native) { EXPECT_THAT(xwininfo(native), HasSubstr("Depth: 24")); }},
    {"TitleHiddenWithoutOverlayTitleBar",
     [](auto& o) {
       o.overlay_title_bar = false;
       o.title_hidden = true;
     },
     [](const shell::WindowRef& window, GtkWindow*) {
       // A header bar of its own takes room above the page.
       const int page = std::stoi(evaluate(window->main_webview(), "innerHeight"));
       // The frame must be at least 30 px taller than the page, which is the header bar's share.
       EXPECT_GE(window->frame()->height - page, 30) << "page " << page << " in " << window->frame()->height;
     }},
};

// Parameterised over `OptionCase`, with the display started once for the whole suite.
class WindowOptionsTest : public testing::TestWithParam<OptionCase> {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  ShellRun shell;
};

TEST_P(WindowOptionsTest, TakesEffect) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto options = main_window_options();
    // Applies the case's option before creation, so it takes effect at start rather than being
    // changed later.
    GetParam().set(options);
    auto window = create_window(app, shell, options, main_webview_options());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    // Runs the check only after the window has been shown, as `OptionCase` requires.
    GetParam().check(window, native_window(window));
  });
  ASSERT_TRUE(status) << status.error();
}

// The name generator uses each case's name, so the names must be unique and made only of
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Options, WindowOptionsTest, testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrimo::gtk_test
