// The window chrome in the application's wiring, on the in-memory shell and
// window chrome: setup gives the main window its buttons at their start-up
// place after the material and before the runtime starts, and the three
// chrome commands reach them through the bridge and the policy.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chrome/memory/memory_chrome.h"
#include "config/app_config.h"
#include "desktop_chrome/edge_resize.h"
#include "lib/app.h"
#include "lib/app_options.h"
#include "shell/memory/memory_shell.h"
#include "traffic_lights/controller.h"

namespace kestrimo::lib {
namespace {

using chrome::Point;
using shell::memory::MemoryApp;
using shell::memory::MemoryPaths;

constexpr const char* kProductPage = "http://127.0.0.1:49152/";

Point centre(const chrome::View& view) {
  const chrome::Rect frame = view.frame();
  return {frame.x + frame.width / 2, frame.y + frame.height / 2};
}

// The memory provider, noting what the window looked like when its chrome
// was first asked for.
class WatchingProvider final : public chrome::Provider {
 public:
  Result<std::shared_ptr<chrome::Window>> window_for(const shell::AppHandle& app, const shell::WindowRef& window,
                                                     chrome::WindowButtons buttons) override {
    if (!asked) {
      asked = true;
      auto& memory = static_cast<shell::memory::MemoryWindow&>(*window);
      material_then = memory.has_sidebar_material;
      scripts_then = memory.memory_main_webview()->evaluated_scripts.size();
      buttons_then = buttons;
    }
    return memory.window_for(app, window, buttons);
  }

  chrome::memory::MemoryProvider memory;
  bool asked = false;
  bool material_then = false;
  std::size_t scripts_then = 0;
  chrome::WindowButtons buttons_then{false, false, false};
};

class WindowChromeWiring : public testing::Test {
 protected:
  void SetUp() override {
    MemoryPaths paths;
    paths.resource = fail("no resource directory here");  // start fails at once
    app = std::make_shared<MemoryApp>(std::move(paths));
    ASSERT_TRUE(app->install(app_options(config::app_config()), handlers(provider)));
    ASSERT_TRUE(app->run_setup());
    app->memory_webview("main")->set_current_url(kProductPage);
  }
  void TearDown() override {
    traffic_lights::MAIN.reset();
    desktop_chrome::RESIZE_SESSION.reset();
  }

  std::shared_ptr<chrome::memory::MemoryWindow> buttons() {
    return provider->memory.find(*app->window("main"));
  }
  std::string call(const std::string& caller, const std::string& command, const std::string& arguments) {
    auto answer = app->call(app->webview(caller), command, arguments);
    auto outcome = answer->outcome();
    if (!outcome) return "unsettled";
    return *outcome ? **outcome : "rejected: " + outcome->error();
  }

  std::shared_ptr<WatchingProvider> provider = std::make_shared<WatchingProvider>();
  std::shared_ptr<MemoryApp> app;
};

TEST_F(WindowChromeWiring, SetupPlacesTheButtonsAfterTheMaterialBeforeTheRuntime) {
  ASSERT_TRUE(provider->asked);
  EXPECT_TRUE(provider->material_then);
  EXPECT_EQ(provider->scripts_then, 0u) << "the runtime's start had already reported";
  EXPECT_TRUE(provider->buttons_then.close && provider->buttons_then.minimize && provider->buttons_then.maximize);

  auto chrome = buttons();
  ASSERT_NE(chrome, nullptr);
  ASSERT_NE(traffic_lights::MAIN, nullptr);
  EXPECT_EQ(traffic_lights::MAIN->resolve_window(), chrome);
  EXPECT_EQ(centre(*chrome->close), (Point{28, 22}));
  EXPECT_EQ(centre(*chrome->minimize), (Point{51, 22}));
  EXPECT_EQ(centre(*chrome->maximize), (Point{74, 22}));
}

TEST_F(WindowChromeWiring, SyncThroughTheBridgeMovesTheButtons) {
  EXPECT_EQ(call("main", "desktop_sync_traffic_lights", R"({"x": 80, "y": 30, "spacing": 24})"), "null");
  app->run_pending();
  EXPECT_EQ(centre(*buttons()->close), (Point{80, 30}));

  EXPECT_EQ(call("main", "desktop_sync_traffic_lights", R"({"x": 80, "y": 90, "spacing": 24})"),
            "rejected: invalid traffic-light geometry");
  EXPECT_EQ(call("main", "desktop_sync_traffic_lights", R"({"x": 80, "y": 40})"),
            "rejected: invalid argument `spacing` for command `desktop_sync_traffic_lights`: the argument is missing");
  app->run_pending();
  EXPECT_EQ(centre(*buttons()->close), (Point{80, 30}));
}

TEST_F(WindowChromeWiring, AppearanceThroughTheBridgeSwitchesTheWindow) {
  EXPECT_EQ(call("main", "desktop_set_sidebar_appearance", R"({"dark": true})"), "null");
  app->run_pending();
  EXPECT_EQ(buttons()->appearance(), chrome::Appearance::Dark);
}

TEST_F(WindowChromeWiring, EdgePressThroughTheBridgeResizesTheWindow) {
  auto& window = *app->memory_window("main");
  window.frame_value = {100, 50, 1440, 900};
  app->pointer = {{1537, 500}, true};
  EXPECT_EQ(call("main", "desktop_begin_resize", R"({"edge": "East"})"), "null");
  app->run_pending();
  app->fire_pointer({shell::PointerEvent::Kind::LeftDragged, {1497, 520}});
  EXPECT_EQ(window.frame_value, (shell::Rect{100, 50, 1400, 900}));
  app->fire_pointer({shell::PointerEvent::Kind::LeftReleased, {1497, 520}});
  EXPECT_FALSE(desktop_chrome::RESIZE_SESSION);
}

}  // namespace
}  // namespace kestrimo::lib
