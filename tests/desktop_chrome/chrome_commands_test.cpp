// The chrome commands on the in-memory shell: the window-button sync with its
// ranges, the start-up placement, the edge resize handed to the window
// system and the sidebar appearance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "desktop_chrome/edge_resize.h"
#include "desktop_chrome/sidebar_appearance.h"
#include "desktop_chrome/traffic_light_sync.h"
#include "shell/memory/memory_shell.h"
#include "traffic_lights/controller.h"

namespace kestrimo::desktop_chrome {
namespace {

using shell::Point;
using shell::memory::MemoryApp;

// The one refusal text every chrome command returns, both for a caller other than the main webview
// and for a page that is not a product page.
constexpr const char* kRestricted = "desktop controls are restricted to the main product window";
// Both the main webview and the browser-docs view load this page, so in the gate tests only the
// webview's label decides the answer.
constexpr const char* kProductPage = "http://127.0.0.1:49152/";
// Lets a case show that a non-finite spacing is refused like any out-of-range value.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Maps a Status to "ok" or its error text, so accepted and refused results can both be compared
// against one string column of a case table.
std::string outcome(const Status& status) { return status ? "ok" : status.error(); }

// Runs `command` on a thread of its own, as a command may run: its posted
// work then waits for the main thread's turn (run_pending).
Status off_the_main_thread(const std::function<Status()>& command) {
  // The lambda captures status by reference, and join() waits for the thread to end, so status is
  // set before it is returned. Work the command posts still waits until the test thread calls
  // run_pending.
  Status status;
  std::thread([&] { status = command(); }).join();
  return status;
}

// Each test gets a fresh MemoryApp: a main window of 1440x900 at (100, 50) with a minimum of
// 1024x680 and window buttons, a main webview with the bridge on the product page, and a child
// webview "browser-docs" on the same page.
class ChromeCommands : public testing::Test {
 protected:
  void SetUp() override {
    shell::WindowOptions window;
    window.label = "main";
    window.size = {1440, 900};
    window.min_size = {1024, 680};
    window.position = shell::Point{100, 50};
    window.visible = true;
    window.buttons = shell::WindowButtons{};
    shell::WebviewOptions webview;
    webview.label = "main";
    webview.url = kProductPage;
    webview.bridge = true;
    ASSERT_TRUE(app->create_window(window, webview));
    shell::WebviewOptions browser_view;
    browser_view.label = "browser-docs";
    browser_view.url = kProductPage;
    // The child view gives a second caller on a product page, which the gate must still refuse
    // because of its label.
    ASSERT_TRUE(app->window("main")->add_child_webview(browser_view, {0, 0}, {10, 10}));
  }

  // traffic_lights::MAIN outlives the fixture, so resetting it keeps one test's stored geometry
  // from reaching the next.
  void TearDown() override { traffic_lights::MAIN.reset(); }

  shell::WebviewRef main_webview() { return app->webview("main"); }
  shell::memory::MemoryWindow& main_window() { return *app->memory_window("main"); }
  // Where the main window's close and maximise buttons are.
  Point close_centre() {
    const auto& placed = main_window().button_placement;
    // When nothing has been placed, this returns (-1, -1), a point no case expects, so the
    // comparison fails instead of reading an empty optional.
    return placed ? Point{placed->cx, placed->cy} : Point{-1, -1};
  }
  Point maximize_centre() {
    const auto& placed = main_window().button_placement;
    // The maximise centre is two spacings right of the close centre, at the same height. With the
    // start-up placement, close at (28, 22) and spacing 23 give (74, 22).
    return placed ? Point{placed->cx + 2 * placed->sp, placed->cy} : Point{-1, -1};
  }
  // The calls of the main window whose names start with `prefix`.
  std::vector<std::string> window_calls(std::string_view prefix) {
    std::vector<std::string> found;
    // Matching calls are kept in call order, so tests can check both that a call is absent and the
    // order of several calls.
    for (const auto& call : main_window().calls) {
      if (call.starts_with(prefix)) found.push_back(call);
    }
    return found;
  }

  std::shared_ptr<MemoryApp> app = std::make_shared<MemoryApp>();
};

// --- Window-button geometry.

struct SyncCase {
  const char* name;
  double x, y, spacing;
  // Either "ok" or the refusal text. The two fields below are compared only when the geometry was
  // accepted.
  const char* outcome;
  Point close = {};     // where an accepted geometry puts the close button
  // This can differ from the requested spacing. The Lowest case asks for 8, 8, 8 but expects the
  // close button at (9, 9) with neighbours 18 apart.
  double spacing_laid = 0;  // and its neighbours' distance (the layout's clamps apply)
};

class SyncRanges : public ChromeCommands, public testing::WithParamInterface<SyncCase> {};

TEST_P(SyncRanges, AcceptedGeometryMovesTheButtonsRefusedLeavesThem) {
  // Installs the start-up placement first, so a refused geometry can be checked against known
  // positions.
  install_initial_traffic_lights(app, app->window("main"));
  ASSERT_EQ(close_centre(), (Point{28, 22}));

  const SyncCase& c = GetParam();
  const Status status = desktop_sync_traffic_lights(app, main_webview(), c.x, c.y, c.spacing);
  EXPECT_EQ(outcome(status), c.outcome);
  // An accepted geometry only posts the move, and the buttons change once the pending work runs.
  app->run_pending();
  if (status) {
    EXPECT_EQ(close_centre(), c.close);
    EXPECT_EQ(maximize_centre(), (Point{c.close.x + 2 * c.spacing_laid, c.close.y}));
  } else {
    EXPECT_EQ(close_centre(), (Point{28, 22}));
    EXPECT_EQ(maximize_centre(), (Point{74, 22}));
  }
}

// The cases cover each range at its ends, just past them, and with infinite or NaN input. Each
// case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Geometry, SyncRanges,
    testing::Values(SyncCase{"Lowest", 8, 8, 8, "ok", {9, 9}, 18},
                    SyncCase{"Highest", 240, 80, 64, "ok", {240, 80}, 64},
                    SyncCase{"Typical", 80, 30, 24, "ok", {80, 30}, 24},
                    SyncCase{"XTooSmall", 7.99, 22, 23, "invalid traffic-light geometry"},
                    SyncCase{"YTooLarge", 28, 80.01, 23, "invalid traffic-light geometry"},
                    SyncCase{"SpacingTooLarge", 28, 22, 64.5, "invalid traffic-light geometry"},
                    SyncCase{"SpacingInfinite", 28, 22, kInf, "invalid traffic-light geometry"},
                    SyncCase{"XNotANumber", std::nan(""), 22, 23, "invalid traffic-light geometry"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChromeCommands, SyncAnswersBeforeTheButtonsMove) {
  install_initial_traffic_lights(app, app->window("main"));
  ASSERT_TRUE(off_the_main_thread([&] { return desktop_sync_traffic_lights(app, main_webview(), 80, 30, 24); }));
  // The command has already answered "ok", yet the buttons have not moved; only run_pending moves
  // them.
  EXPECT_EQ(close_centre(), (Point{28, 22}));  // posted, not yet run
  EXPECT_GT(app->run_pending(), 0);
  EXPECT_EQ(close_centre(), (Point{80, 30}));
  // The accepted geometry is also stored in the shared traffic_lights::MAIN, with the requested
  // spacing of 24.
  EXPECT_EQ(traffic_lights::MAIN->geometry(), (traffic_lights::Geometry{80, 30, 24}));
}

TEST_F(ChromeCommands, CommandsRefuseCallersOtherThanTheMainProductWebview) {
  install_initial_traffic_lights(app, app->window("main"));
  main_window().calls.clear();
  // Putting the child view on a product page leaves its label as the only reason to refuse it.
  app->memory_webview("browser-docs")->set_current_url(kProductPage);
  const shell::WebviewRef browser_view = app->webview("browser-docs");
  EXPECT_EQ(outcome(desktop_sync_traffic_lights(app, browser_view, 80, 30, 24)), kRestricted);
  EXPECT_EQ(outcome(desktop_begin_resize(app, browser_view, Edge::West)), kRestricted);
  EXPECT_EQ(outcome(desktop_set_sidebar_appearance(app, browser_view, true)), kRestricted);

  // The main webview on a page outside the product is refused too, so both the label and the page
  // must pass.
  app->memory_webview("main")->set_current_url("https://example.com/");
  EXPECT_EQ(outcome(desktop_sync_traffic_lights(app, main_webview(), 80, 30, 24)), kRestricted);
  EXPECT_EQ(outcome(desktop_set_sidebar_appearance(app, main_webview(), true)), kRestricted);

  // Refused commands post nothing and change nothing: no queued work, no moved buttons, no theme
  // and no resize call.
  EXPECT_EQ(app->queued(), 0);
  EXPECT_EQ(close_centre(), (Point{28, 22}));
  EXPECT_TRUE(window_calls("set_theme").empty());
  EXPECT_TRUE(window_calls("begin_resize_drag").empty());
}

TEST_F(ChromeCommands, StartupPageMayPlaceTheButtons) {
  // The embedded start-up page also passes the gate, so the buttons can be placed before the
  // product page has loaded.
  app->memory_webview("main")->set_current_url("kestrimo-app://kestrimo.invalid/index.html");
  EXPECT_EQ(outcome(desktop_sync_traffic_lights(app, main_webview(), 40, 22, 23)), "ok");
}

TEST_F(ChromeCommands, PostingFailureIsTheCommandsFailure) {
  // After the loop ends, posting fails, and each command returns shell::kLoopEnded instead of
  // reporting success.
  app->end_loop();
  EXPECT_EQ(outcome(desktop_sync_traffic_lights(app, main_webview(), 80, 30, 24)),
            shell::kLoopEnded);
  EXPECT_EQ(outcome(desktop_set_sidebar_appearance(app, main_webview(), true)), shell::kLoopEnded);
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)), shell::kLoopEnded);
}

TEST_F(ChromeCommands, WindowWithoutButtonsIsLeftAloneAtStartUp) {
  shell::WindowOptions plain;
  plain.label = "plain";
  shell::WebviewOptions plain_webview;
  plain_webview.label = "plain";
  ASSERT_TRUE(app->create_window(plain, plain_webview));
  // A window created without button options has no button geometry after start-up placement.
  install_initial_traffic_lights(app, app->window("plain"));
  EXPECT_FALSE(app->memory_window("plain")->button_geometry);
}

// --- Edge resize.

TEST_F(ChromeCommands, EdgeResizeIsHandedToTheWindowSystemOnTheMainThread) {
  install_initial_traffic_lights(app, app->window("main"));
  for (Edge edge : {Edge::West, Edge::NorthEast}) {
    // Both resizes are posted from other threads, and none starts until the main thread runs its
    // pending work.
    ASSERT_TRUE(off_the_main_thread([&] { return desktop_begin_resize(app, main_webview(), edge); }));
  }
  EXPECT_TRUE(window_calls("begin_resize_drag").empty()) << "it starts on the main thread's turn";
  app->run_pending();
  // The drags reach the window system in the order the commands were sent.
  EXPECT_EQ(window_calls("begin_resize_drag"),
            (std::vector<std::string>{"begin_resize_drag(West)", "begin_resize_drag(NorthEast)"}));
}

TEST_F(ChromeCommands, PressEndedBeforeTheTaskRanStartsNothingAndReportsNothing) {
  // The window-system call is made to fail. The command has already answered "ok", and the failed
  // drag leaves the frame at its starting rectangle.
  main_window().errors["begin_resize_drag(West)"] = "no primary-button press in progress";
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)), "ok");
  app->run_pending();
  EXPECT_EQ(main_window().frame_value, (shell::Rect{100, 50, 1440, 900}));
}

TEST_F(ChromeCommands, WindowThatCannotResizeOrIsFullScreenIsLeftAlone) {
  main_window().resizable = false;
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)), "ok");
  main_window().resizable = true;
  main_window().fullscreen = true;
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)), "ok");
  // A window that is not resizable, or is full screen, gets nothing posted at all, although the
  // command still answers "ok".
  EXPECT_EQ(app->queued(), 0);
  app->run_pending();
  EXPECT_TRUE(window_calls("begin_resize_drag").empty());
}

TEST_F(ChromeCommands, UnreadableWindowModeIsTheCommandsFailure) {
  // The window mode is read when the command is sent, so an error while reading it becomes the
  // command's own result.
  main_window().errors["is_resizable"] = "resizable state unknown";
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)),
            "resizable state unknown");
  main_window().errors.erase("is_resizable");
  main_window().errors["is_fullscreen"] = "full-screen state unknown";
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)),
            "full-screen state unknown");
}

// --- Sidebar appearance.

TEST_F(ChromeCommands, AppearanceIsSetOnTheMainThreadEachTimeItIsSent) {
  main_window().calls.clear();
  ASSERT_TRUE(off_the_main_thread([&] { return desktop_set_sidebar_appearance(app, main_webview(), true); }));
  EXPECT_TRUE(window_calls("set_theme").empty());
  app->run_pending();
  // Sending the same appearance twice is not collapsed: each send makes a set_theme call, with
  // true giving dark and false giving light.
  ASSERT_TRUE(desktop_set_sidebar_appearance(app, main_webview(), true));
  ASSERT_TRUE(desktop_set_sidebar_appearance(app, main_webview(), false));
  app->run_pending();
  EXPECT_EQ(window_calls("set_theme"),
            (std::vector<std::string>{"set_theme(dark)", "set_theme(dark)", "set_theme(light)"}));
  EXPECT_EQ(main_window().theme, shell::Theme::Light);
}

}  // namespace
}  // namespace kestrimo::desktop_chrome
