#include "traffic_lights/controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/memory/memory_shell.h"

namespace kestrimo::traffic_lights {
namespace {

using shell::WindowEvent;
using shell::memory::MemoryApp;
using shell::memory::MemoryWindow;

// A window with buttons of its own and its webview, both labelled `label`.
Result<shell::WindowRef> window_with_buttons(MemoryApp& app, const std::string& label) {
  shell::WindowOptions window;
  window.label = label;
  window.buttons = shell::WindowButtons{};
  shell::WebviewOptions webview;
  webview.label = label;
  return app.create_window(window, webview);
}

class ControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_with_buttons(*app, "main"));
    window = app->memory_window("main");
  }
  void TearDown() override { MAIN.reset(); }

  // What the setup code and the sync command do: find or make the
  // controller, store the geometry, lay out.
  std::shared_ptr<Controller> place(const shell::WindowRef& on, Geometry geometry) {
    auto controller = set_geometry(on, geometry, app);
    controller->store(geometry);
    controller->layout();
    return controller;
  }

  // The scripts the page was given since the last call.
  std::vector<std::string> page_scripts() {
    auto webview = app->memory_webview("main");
    return std::exchange(webview->evaluated_scripts, {});
  }

  std::shared_ptr<MemoryApp> app = std::make_shared<MemoryApp>();
  std::shared_ptr<MemoryWindow> window;
};

TEST_F(ControllerTest, HandsTheGeometryToTheWindow) {
  place(window, {40.2, 22, 30});
  EXPECT_EQ(window->button_geometry, (Geometry{40.2, 22, 30}));
  EXPECT_EQ(window->button_placement, (shell::ButtonPlacement{40, 22, 30}));
}

TEST_F(ControllerTest, SameWindowKeepsItsController) {
  auto first = place(window, {28, 22, 23});
  auto again = place(window, {40, 22, 23});
  EXPECT_EQ(first, again);
  EXPECT_EQ(MAIN, first);
  EXPECT_EQ(window->button_geometry, (Geometry{40, 22, 23}));
}

TEST_F(ControllerTest, SecondWindowReplacesTheController) {
  std::weak_ptr<Controller> first = place(window, {28, 22, 23});
  ASSERT_TRUE(window_with_buttons(*app, "other"));
  auto second = place(app->memory_window("other"), {30, 22, 23});
  EXPECT_EQ(MAIN, second);
  // The first one went, and its subscription with it: the first window's
  // full-screen moments no longer reach the page.
  EXPECT_TRUE(first.expired());
  page_scripts();
  window->fullscreen = true;
  window->emit({WindowEvent::Kind::StateChanged, window->current_state()});
  EXPECT_TRUE(page_scripts().empty());
}

TEST_F(ControllerTest, ClosingTheWindowEmptiesMainButNotAnotherControllersClose) {
  auto stale = Controller::create(window, {28, 22, 23}, app);
  ASSERT_TRUE(window_with_buttons(*app, "other"));
  auto other = app->memory_window("other");
  auto current = place(other, {28, 22, 23});
  window->destroy();
  EXPECT_EQ(MAIN, current);

  std::weak_ptr<Controller> weak = current;
  current.reset();
  other->destroy();
  EXPECT_EQ(MAIN, nullptr);
  EXPECT_TRUE(weak.expired());
}

TEST_F(ControllerTest, FullScreenTransitionsTellThePageTheMode) {
  place(window, {28, 22, 23});
  page_scripts();
  ASSERT_TRUE(window->set_fullscreen(true));
  app->run_pending();
  EXPECT_EQ(page_scripts(), (std::vector<std::string>{"window.__kestrimoChrome?.refresh(false, true);"}));

  // Other state changes (maximising) are no transition.
  ASSERT_TRUE(window->maximize());
  app->run_pending();
  EXPECT_TRUE(page_scripts().empty());

  ASSERT_TRUE(window->set_fullscreen(false));
  app->run_pending();
  EXPECT_EQ(page_scripts(), (std::vector<std::string>{"window.__kestrimoChrome?.refresh(true, false);"}));
  // The buttons never left the page's place.
  EXPECT_EQ(window->button_geometry, (Geometry{28, 22, 23}));
}

TEST_F(ControllerTest, NotResizableWindowLeavingFullScreenCannotResize) {
  place(window, {28, 22, 23});
  window->resizable = false;
  ASSERT_TRUE(window->set_fullscreen(true));
  app->run_pending();
  ASSERT_TRUE(window->set_fullscreen(false));
  app->run_pending();
  EXPECT_EQ(page_scripts(), (std::vector<std::string>{"window.__kestrimoChrome?.refresh(false, true);",
                                                      "window.__kestrimoChrome?.refresh(false, false);"}));
}

}  // namespace
}  // namespace kestrimo::traffic_lights
