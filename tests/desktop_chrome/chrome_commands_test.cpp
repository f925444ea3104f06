// The chrome commands on the in-memory shell and window chrome: the
// window-button sync with its ranges, the start-up placement, the edge
// resize session and the sidebar appearance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "chrome/memory/memory_chrome.h"
#include "desktop_chrome/edge_resize.h"
#include "desktop_chrome/sidebar_appearance.h"
#include "desktop_chrome/traffic_light_sync.h"
#include "desktop_chrome/window_chrome.h"
#include "shell/memory/memory_shell.h"
#include "traffic_lights/controller.h"

namespace kestrimo::desktop_chrome {
namespace {

using chrome::Point;
using chrome::Rect;
using shell::memory::MemoryApp;

constexpr const char* kRestricted = "desktop controls are restricted to the main product window";
constexpr const char* kProductPage = "http://127.0.0.1:49152/";
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string outcome(const Status& status) { return status ? "ok" : status.error(); }

// Runs `command` on a thread of its own, as a command may run: its posted
// work then waits for the main thread's turn (run_pending).
Status off_the_main_thread(const std::function<Status()>& command) {
  Status status;
  std::thread([&] { status = command(); }).join();
  return status;
}

Point centre(const chrome::View& view) {
  const Rect frame = view.frame();
  return {frame.x + frame.width / 2, frame.y + frame.height / 2};
}

class ChromeCommands : public testing::Test {
 protected:
  void SetUp() override {
    shell::WindowOptions window;
    window.label = "main";
    window.size = {1440, 900};
    window.min_size = {1024, 680};
    window.position = shell::Point{100, 50};
    window.visible = true;
    shell::WebviewOptions webview;
    webview.label = "main";
    webview.url = kProductPage;
    webview.bridge = true;
    ASSERT_TRUE(app->create_window(window, webview));
    shell::WebviewOptions browser_view;
    browser_view.label = "browser-docs";
    browser_view.url = kProductPage;
    ASSERT_TRUE(app->window("main")->add_child_webview(browser_view, {0, 0}, {10, 10}));
    register_chrome_provider(*app, provider);
  }

  void TearDown() override {
    traffic_lights::MAIN.reset();
    RESIZE_SESSION.reset();
  }

  shell::WebviewRef main_webview() { return app->webview("main"); }
  shell::memory::MemoryWindow& main_window() { return *app->memory_window("main"); }
  // The main window's chrome (made on first use).
  std::shared_ptr<chrome::memory::MemoryWindow> buttons() {
    (void)window_chrome(app, app->window("main"));
    return provider->find(*app->window("main"));
  }

  std::shared_ptr<MemoryApp> app = std::make_shared<MemoryApp>();
  std::shared_ptr<chrome::memory::MemoryProvider> provider =
      std::make_shared<chrome::memory::MemoryProvider>();
};

// --- Window-button geometry.

struct SyncCase {
  const char* name;
  double x, y, spacing;
  const char* outcome;
  Point close = {};     // where an accepted geometry puts the close button
  double spacing_laid = 0;  // and its neighbours' distance (the layout's clamps apply)
};

class SyncRanges : public ChromeCommands, public testing::WithParamInterface<SyncCase> {};

TEST_P(SyncRanges, AcceptedGeometryMovesTheButtonsRefusedLeavesThem) {
  install_initial_traffic_lights(app, app->window("main"));
  auto chrome = buttons();
  ASSERT_EQ(centre(*chrome->close), (Point{28, 22}));

  const SyncCase& c = GetParam();
  const Status status = desktop_sync_traffic_lights(app, main_webview(), c.x, c.y, c.spacing);
  EXPECT_EQ(outcome(status), c.outcome);
  app->run_pending();
  if (status) {
    EXPECT_EQ(centre(*chrome->close), c.close);
    EXPECT_EQ(centre(*chrome->maximize), (Point{c.close.x + 2 * c.spacing_laid, c.close.y}));
  } else {
    EXPECT_EQ(centre(*chrome->close), (Point{28, 22}));
    EXPECT_EQ(centre(*chrome->maximize), (Point{74, 22}));
  }
}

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
  auto chrome = buttons();
  ASSERT_TRUE(off_the_main_thread([&] { return desktop_sync_traffic_lights(app, main_webview(), 80, 30, 24); }));
  EXPECT_EQ(centre(*chrome->close), (Point{28, 22}));  // posted, not yet run
  EXPECT_GT(app->run_pending(), 0);
  EXPECT_EQ(centre(*chrome->close), (Point{80, 30}));
  EXPECT_EQ(traffic_lights::MAIN->geometry(), (traffic_lights::Geometry{80, 30, 24}));
}

TEST_F(ChromeCommands, CommandsRefuseCallersOtherThanTheMainProductWebview) {
  install_initial_traffic_lights(app, app->window("main"));
  auto chrome = buttons();
  app->memory_webview("browser-docs")->set_current_url(kProductPage);
  const shell::WebviewRef browser_view = app->webview("browser-docs");
  EXPECT_EQ(outcome(desktop_sync_traffic_lights(app, browser_view, 80, 30, 24)), kRestricted);
  EXPECT_EQ(outcome(desktop_begin_resize(app, browser_view, Edge::West)), kRestricted);
  EXPECT_EQ(outcome(desktop_set_sidebar_appearance(app, browser_view, true)), kRestricted);

  app->memory_webview("main")->set_current_url("https://example.com/");
  EXPECT_EQ(outcome(desktop_sync_traffic_lights(app, main_webview(), 80, 30, 24)), kRestricted);
  EXPECT_EQ(outcome(desktop_set_sidebar_appearance(app, main_webview(), true)), kRestricted);

  EXPECT_EQ(app->queued(), 0);
  EXPECT_EQ(centre(*chrome->close), (Point{28, 22}));
  EXPECT_TRUE(chrome->appearances_set.empty());
}

TEST_F(ChromeCommands, StartupPageMayPlaceTheButtons) {
  app->memory_webview("main")->set_current_url("kestrimo-app://kestrimo.invalid/index.html");
  EXPECT_EQ(outcome(desktop_sync_traffic_lights(app, main_webview(), 40, 22, 23)), "ok");
}

TEST_F(ChromeCommands, PostingFailureIsTheCommandsFailure) {
  app->end_loop();
  EXPECT_EQ(outcome(desktop_sync_traffic_lights(app, main_webview(), 80, 30, 24)),
            shell::kLoopEnded);
  EXPECT_EQ(outcome(desktop_set_sidebar_appearance(app, main_webview(), true)), shell::kLoopEnded);
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)), shell::kLoopEnded);
}

TEST_F(ChromeCommands, WindowWithoutChromeGetsNoStartupPlacement) {
  provider->window_for_error = "the window has no GTK chrome";
  install_initial_traffic_lights(app, app->window("main"));
  EXPECT_EQ(traffic_lights::MAIN, nullptr);
  // Nor the resize monitor: a drag after a begun session moves nothing.
  app->pointer = {{500, 300}, true};
  begin_resize(app, app->window("main"), Edge::East);
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {560, 300}});
  EXPECT_EQ(main_window().frame_value.width, 1440);
}

TEST_F(ChromeCommands, ControllerFollowsTheShellsWindowEvents) {
  install_initial_traffic_lights(app, app->window("main"));
  auto chrome = buttons();
  ASSERT_TRUE(desktop_sync_traffic_lights(app, main_webview(), 80, 30, 24));
  app->run_pending();
  auto& webview = *app->memory_webview("main");
  webview.evaluated_scripts.clear();

  // Full screen through the shell: no layout in between, then the page
  // hears the mode and the buttons go back to the page's place.
  ASSERT_TRUE(main_window().set_fullscreen(true));
  app->run_pending();
  chrome->close->move_by_toolkit({0, 0, 14, 14});  // the toolkit's own placement
  main_window().emit({shell::WindowEvent::Kind::Resized, main_window().current_state()});
  EXPECT_EQ(chrome->close->frame(), (Rect{0, 0, 14, 14}));
  EXPECT_EQ(webview.evaluated_scripts,
            std::vector<std::string>{"window.__kestrimoChrome?.refresh(false, true);"});

  ASSERT_TRUE(main_window().set_fullscreen(false));
  app->run_pending();
  EXPECT_EQ(webview.evaluated_scripts.back(), "window.__kestrimoChrome?.refresh(true, false);");
  EXPECT_EQ(centre(*chrome->close), (Point{80, 30}));

  // The window goes: the controller with it.
  main_window().destroy();
  app->run_pending();
  EXPECT_EQ(traffic_lights::MAIN, nullptr);
}

// --- Edge resize.

TEST_F(ChromeCommands, DraggingTheWestEdgeMovesTheLeftSideOnly) {
  install_initial_traffic_lights(app, app->window("main"));
  app->pointer = {{103, 400}, true};
  ASSERT_TRUE(off_the_main_thread([&] { return desktop_begin_resize(app, main_webview(), Edge::West); }));
  ASSERT_FALSE(RESIZE_SESSION) << "the session starts on the main thread's turn";
  app->run_pending();
  ASSERT_TRUE(RESIZE_SESSION);

  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {153, 420}});
  EXPECT_EQ(main_window().frame_value, (Rect{150, 50, 1390, 900}));
  // Past the minimum width: the width stays at the minimum, the right side
  // where it was.
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {703, 420}});
  EXPECT_EQ(main_window().frame_value, (Rect{516, 50, 1024, 900}));

  app->fire_pointer({shell::PointerEvent::Kind::LeftReleased, {703, 420}});
  EXPECT_FALSE(RESIZE_SESSION);
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {303, 420}});
  EXPECT_EQ(main_window().frame_value, (Rect{516, 50, 1024, 900}));
}

TEST_F(ChromeCommands, DraggingTheTopEdgeUpGrowsTheWindow) {
  install_initial_traffic_lights(app, app->window("main"));
  app->pointer = {{700, 52}, true};
  begin_resize(app, app->window("main"), Edge::North);
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {700, 22}});
  EXPECT_EQ(main_window().frame_value, (Rect{100, 20, 1440, 930}));
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {700, 500}});
  EXPECT_EQ(main_window().frame_value, (Rect{100, 270, 1440, 680}));
}

TEST_F(ChromeCommands, PressEndedBeforeTheTaskRanLeavesNoSession) {
  install_initial_traffic_lights(app, app->window("main"));
  app->pointer = {{103, 400}, true};
  ASSERT_TRUE(off_the_main_thread([&] { return desktop_begin_resize(app, main_webview(), Edge::West); }));
  app->pointer.left_pressed = false;  // released before the main thread's turn
  app->run_pending();
  EXPECT_FALSE(RESIZE_SESSION);
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {153, 400}});
  EXPECT_EQ(main_window().frame_value, (Rect{100, 50, 1440, 900}));
}

TEST_F(ChromeCommands, HiddenOrClosedWindowEndsTheSession) {
  install_initial_traffic_lights(app, app->window("main"));
  app->pointer = {{103, 400}, true};
  begin_resize(app, app->window("main"), Edge::West);
  ASSERT_TRUE(main_window().hide());
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {153, 400}});
  EXPECT_FALSE(RESIZE_SESSION);
  EXPECT_EQ(main_window().frame_value, (Rect{100, 50, 1440, 900}));

  ASSERT_TRUE(main_window().show());
  begin_resize(app, app->window("main"), Edge::West);
  ASSERT_TRUE(RESIZE_SESSION);
  main_window().destroy();
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {153, 400}});
  EXPECT_FALSE(RESIZE_SESSION);
}

TEST_F(ChromeCommands, WhereWindowsCannotPlaceThemselvesTheWindowSystemResizes) {
  install_initial_traffic_lights(app, app->window("main"));
  app->places_windows_itself = false;  // as on Wayland
  app->pointer = {{103, 400}, true};
  main_window().calls.clear();
  for (Edge edge : {Edge::West, Edge::NorthEast}) {
    ASSERT_TRUE(desktop_begin_resize(app, main_webview(), edge));
  }
  app->run_pending();
  std::vector<std::string> resizes;
  for (const auto& call : main_window().calls) {
    if (call.starts_with("begin_resize_drag")) resizes.push_back(call);
  }
  EXPECT_EQ(resizes, (std::vector<std::string>{"begin_resize_drag(West)", "begin_resize_drag(NorthEast)"}));
  EXPECT_FALSE(RESIZE_SESSION);
}

TEST_F(ChromeCommands, WindowThatCannotResizeOrIsFullScreenIsLeftAlone) {
  install_initial_traffic_lights(app, app->window("main"));
  app->pointer = {{103, 400}, true};
  main_window().resizable = false;
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)), "ok");
  main_window().resizable = true;
  main_window().fullscreen = true;
  EXPECT_EQ(outcome(desktop_begin_resize(app, main_webview(), Edge::West)), "ok");
  EXPECT_EQ(app->queued(), 0);
  app->run_pending();
  EXPECT_FALSE(RESIZE_SESSION);
}

TEST_F(ChromeCommands, UnreadableWindowModeIsTheCommandsFailure) {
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
  install_initial_traffic_lights(app, app->window("main"));
  auto chrome = buttons();
  ASSERT_TRUE(off_the_main_thread([&] { return desktop_set_sidebar_appearance(app, main_webview(), true); }));
  EXPECT_TRUE(chrome->appearances_set.empty());
  app->run_pending();
  ASSERT_TRUE(desktop_set_sidebar_appearance(app, main_webview(), true));
  ASSERT_TRUE(desktop_set_sidebar_appearance(app, main_webview(), false));
  app->run_pending();
  EXPECT_EQ(chrome->appearances_set,
            (std::vector<chrome::Appearance>{chrome::Appearance::Dark, chrome::Appearance::Dark,
                                             chrome::Appearance::Light}));
}

}  // namespace
}  // namespace kestrimo::desktop_chrome
