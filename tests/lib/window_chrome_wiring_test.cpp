// The window chrome in the application's wiring, on the in-memory shell:
// setup gives the main window its buttons at their start-up place before the
// runtime starts, and the three chrome commands reach the window through the
// bridge and the policy.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "config/app_config.h"
#include "lib/app.h"
#include "lib/app_options.h"
#include "shell/memory/memory_shell.h"
#include "traffic_lights/controller.h"

namespace kestrimo::lib {
namespace {

using shell::memory::MemoryApp;
using shell::memory::MemoryPaths;

// The product page that the policy admits, set on the main webview so the chrome calls get
// through.
constexpr const char* kProductPage = "http://127.0.0.1:49152/";

class WindowChromeWiring : public testing::Test {
 protected:
  // Setup must succeed and install the traffic-light controller even though the runtime's start
  // fails.
  void SetUp() override {
    MemoryPaths paths;
    paths.resource = fail("no resource directory here");  // start fails at once
    app = std::make_shared<MemoryApp>(std::move(paths));
    ASSERT_TRUE(app->install(app_options(config::app_config()), handlers()));
    ASSERT_TRUE(app->run_setup());
    // Set after run_setup, so each call in the tests comes from a page the policy lets through.
    app->memory_webview("main")->set_current_url(kProductPage);
  }
  // traffic_lights::MAIN is global state set by setup. Resetting it keeps one test's controller
  // out of the next test.
  void TearDown() override { traffic_lights::MAIN.reset(); }

  shell::memory::MemoryWindow& window() { return *app->memory_window("main"); }
  // An empty outcome reads "unsettled". Otherwise the result is the answer's text, or "rejected: "
  // followed by the error.
  std::string call(const std::string& caller, const std::string& command, const std::string& arguments) {
    auto answer = app->call(app->webview(caller), command, arguments);
    auto outcome = answer->outcome();
    if (!outcome) return "unsettled";
    return *outcome ? **outcome : "rejected: " + outcome->error();
  }

  std::shared_ptr<MemoryApp> app;
};

TEST_F(WindowChromeWiring, SetupPlacesTheButtonsBeforeTheRuntimeReports) {
  ASSERT_NE(traffic_lights::MAIN, nullptr);
  EXPECT_EQ(traffic_lights::MAIN->window(), app->window("main"));
  EXPECT_EQ(window().button_placement, (shell::ButtonPlacement{28, 22, 23}));
  const auto& calls = window().calls;
  // If set_button_geometry is missing, find returns end() and the comparison fails. If the script
  // report is missing, the check still passes.
  auto placed = std::find(calls.begin(), calls.end(), "set_button_geometry");
  auto reported = std::find(calls.begin(), calls.end(), "main.evaluate_script");
  EXPECT_LT(placed, reported) << "the runtime's start reported before the buttons were placed";
}

TEST_F(WindowChromeWiring, SyncThroughTheBridgeMovesTheButtons) {
  EXPECT_EQ(call("main", "desktop_sync_traffic_lights", R"({"x": 80, "y": 30, "spacing": 24})"), "null");
  app->run_pending();
  // The geometry changes only once pending work has run.
  EXPECT_EQ(window().button_geometry, (shell::ButtonGeometry{80, 30, 24}));

  // y 90 passes decoding but fails the controller's geometry check. A missing spacing is refused
  // earlier, while decoding. Neither refused call changes the geometry.
  EXPECT_EQ(call("main", "desktop_sync_traffic_lights", R"({"x": 80, "y": 90, "spacing": 24})"),
            "rejected: invalid traffic-light geometry");
  EXPECT_EQ(call("main", "desktop_sync_traffic_lights", R"({"x": 80, "y": 40})"),
            "rejected: invalid argument `spacing` for command `desktop_sync_traffic_lights`: the argument is missing");
  app->run_pending();
  EXPECT_EQ(window().button_geometry, (shell::ButtonGeometry{80, 30, 24}));
}

TEST_F(WindowChromeWiring, AppearanceThroughTheBridgeSwitchesTheWindow) {
  EXPECT_EQ(call("main", "desktop_set_sidebar_appearance", R"({"dark": true})"), "null");
  app->run_pending();
  EXPECT_EQ(window().theme, shell::Theme::Dark);
}

TEST_F(WindowChromeWiring, EdgePressThroughTheBridgeIsHandedToTheWindowSystem) {
  // Setup's own calls are cleared so that only this press's record is looked for.
  window().calls.clear();
  EXPECT_EQ(call("main", "desktop_begin_resize", R"({"edge": "East"})"), "null");
  app->run_pending();
  EXPECT_NE(std::find(window().calls.begin(), window().calls.end(), "begin_resize_drag(East)"),
            window().calls.end());
}

}  // namespace
}  // namespace kestrimo::lib
