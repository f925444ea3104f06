#include "traffic_lights/controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "chrome/memory/memory_chrome.h"

namespace kestrimo::traffic_lights {
namespace {

using chrome::Notification;
using chrome::Point;
using chrome::Rect;
using chrome::memory::MemoryView;
using chrome::memory::MemoryWindow;

Point centre(const chrome::View& view) {
  const Rect frame = view.frame();
  return {frame.x + frame.width / 2, frame.y + frame.height / 2};
}

int frame_requests(const MemoryWindow& window) {
  int total = window.strip->frame_requests;
  for (const auto& button : {window.close, window.minimize, window.maximize}) {
    if (button) total += button->frame_requests;
  }
  return total;
}

class ControllerTest : public testing::Test {
 protected:
  void TearDown() override { MAIN.reset(); }

  // What the setup code and the sync command do: find or make the
  // controller, store the geometry, lay out.
  std::shared_ptr<Controller> place(const std::shared_ptr<MemoryWindow>& on, Geometry geometry) {
    auto controller = set_geometry(on, geometry, nullptr);
    controller->store(geometry);
    controller->layout();
    return controller;
  }

  std::shared_ptr<MemoryWindow> window = std::make_shared<MemoryWindow>(1440, 900);
};

struct LayoutCase {
  const char* name;
  double scale;
  Geometry requested;
  double cx, cy, sp;
};

class LayoutArithmetic : public ControllerTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutArithmetic, PutsTheButtonsAndTheStripWhereTheyBelong) {
  const LayoutCase& c = GetParam();
  window->scale_factor = c.scale;
  place(window, c.requested);

  const Point close = centre(*window->close);
  const Point minimize = centre(*window->minimize);
  const Point maximize = centre(*window->maximize);
  EXPECT_DOUBLE_EQ(close.x, c.cx);
  EXPECT_DOUBLE_EQ(minimize.x, c.cx + c.sp);
  EXPECT_DOUBLE_EQ(maximize.x, c.cx + 2 * c.sp);
  for (const Point& p : {close, minimize, maximize}) EXPECT_DOUBLE_EQ(p.y, c.cy);
  // The strip keeps its horizontal extent and is centred on the buttons.
  EXPECT_EQ(window->strip->frame(), (Rect{0, 0, 1440, 2 * c.cy}));
  // Buttons keep their size.
  EXPECT_EQ(window->close->frame().width, 14);
  EXPECT_EQ(window->close->frame().height, 14);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, LayoutArithmetic,
    testing::Values(
        LayoutCase{"StartupPlace", 1, {28, 22, 23}, 28, 22, 23},
        LayoutCase{"SnapsToHalfPointsAtScale2", 2, {28.3, 22.3, 23.26}, 28.5, 22.5, 23.5},
        LayoutCase{"SnapsToWholePointsAtScale1", 1, {28.3, 22.3, 23.26}, 28, 22, 23},
        LayoutCase{"HalvesGoAwayFromZero", 1, {28.5, 21.5, 22.5}, 29, 22, 23},
        LayoutCase{"QuarterAtScale2GoesUp", 2, {28.25, 22.75, 23}, 28.5, 23, 23},
        LayoutCase{"ScaleBelowOneSnapsAsOne", 0.5, {28.3, 22, 23}, 28, 22, 23},
        LayoutCase{"NotANumberScaleSnapsAsOne", std::nan(""), {28.3, 22, 23}, 28, 22, 23},
        // Half a button plus 2 from the top and left, a button plus 4 apart.
        LayoutCase{"LowYIsRaised", 1, {28, 3, 23}, 28, 9, 23},
        LayoutCase{"NarrowSpacingIsWidened", 1, {28, 22, 10}, 28, 22, 18},
        LayoutCase{"SmallXIsRaised", 1, {2, 22, 23}, 9, 22, 23},
        LayoutCase{"ClampsThenSnaps", 2, {2, 3, 10}, 9, 9, 18}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, SecondLayoutTakesTheFastPath) {
  auto controller = place(window, {28, 22, 23});
  const int after_first = frame_requests(*window);
  EXPECT_GT(after_first, 0);
  controller->layout();
  EXPECT_EQ(frame_requests(*window), after_first);
}

TEST_F(ControllerTest, FastPathToleratesButtonsWithinAThousandthButNotTheStrip) {
  place(window, {28, 22, 23});
  const int before = frame_requests(*window);
  // Watched views report the toolkit's moves, and each report lays out.
  window->close->move_by_toolkit({21.0005, 15, 14, 14});
  EXPECT_EQ(window->close->frame().x, 21.0005);
  EXPECT_EQ(frame_requests(*window), before);

  window->close->move_by_toolkit({21.002, 15, 14, 14});
  EXPECT_EQ(window->close->frame().x, 21);

  window->strip->move_by_toolkit({0, 0, 1440, 44.0005});
  EXPECT_EQ(window->strip->frame(), (Rect{0, 0, 1440, 44}));
}

TEST_F(ControllerTest, OnlyWhatMovedIsSet) {
  auto controller = place(window, {28, 22, 23});
  const int strip_requests = window->strip->frame_requests;
  const int close_requests = window->close->frame_requests;
  const int maximize_requests = window->maximize->frame_requests;
  const Rect minimize_frame = window->minimize->frame();
  window->minimize->move_by_toolkit({0, 0, 14, 14});  // not posting: unnoticed
  controller->layout();
  EXPECT_EQ(window->minimize->frame(), minimize_frame);
  EXPECT_EQ(window->strip->frame_requests, strip_requests);
  EXPECT_EQ(window->close->frame_requests, close_requests);
  EXPECT_EQ(window->maximize->frame_requests, maximize_requests);
}

TEST_F(ControllerTest, WindowWithoutMaximizeButtonIsLeftAlone) {
  window = std::make_shared<MemoryWindow>(1440, 900, chrome::WindowButtons{.maximize = false});
  const Rect close = window->close->frame();
  place(window, {28, 22, 23});
  EXPECT_EQ(window->close->frame(), close);
  EXPECT_EQ(frame_requests(*window), 0);
  EXPECT_FALSE(window->strip->has_frame_observers());
}

TEST_F(ControllerTest, FullScreenWindowKeepsItsButtons) {
  window->fullscreen = true;
  const Rect close = window->close->frame();
  place(window, {28, 22, 23});
  EXPECT_EQ(window->close->frame(), close);
  EXPECT_EQ(frame_requests(*window), 0);
}

TEST_F(ControllerTest, WindowNotificationsLayOutAgain) {
  place(window, {28, 22, 23});
  for (Notification notification :
       {Notification::DidResize, Notification::DidUpdate, Notification::DidBecomeKey,
        Notification::DidEndLiveResize, Notification::DidChangeBackingProperties}) {
    window->close->move_by_toolkit({100, 100, 14, 14});
    window->post(notification);
    EXPECT_EQ(centre(*window->close), (Point{28, 22})) << static_cast<int>(notification);
  }
}

TEST_F(ControllerTest, ScaleChangeSnapsAnew) {
  auto controller = place(window, {28.3, 22, 23});
  EXPECT_EQ(centre(*window->close).x, 28);
  window->scale_factor = 2;
  window->post(Notification::DidChangeBackingProperties);
  EXPECT_EQ(centre(*window->close).x, 28.5);
}

TEST_F(ControllerTest, TitleBarMovedByTheToolkitIsPutBack) {
  place(window, {28, 22, 23});
  // A watched view reports its own frame changes; the controller answers
  // each with a layout, and its own changes during that layout do not
  // start another one.
  window->strip->move_by_toolkit({0, 10, 1440, 28});
  EXPECT_EQ(window->strip->frame(), (Rect{0, 0, 1440, 44}));
  EXPECT_EQ(centre(*window->maximize), (Point{74, 22}));
  window->minimize->move_by_toolkit({300, 2, 14, 14});
  EXPECT_EQ(centre(*window->minimize), (Point{51, 22}));
}

TEST_F(ControllerTest, FullScreenTransitionSuspendsLayoutUntilItEnds) {
  auto controller = place(window, {28, 22, 23});
  window->post(Notification::WillEnterFullScreen);
  EXPECT_TRUE(controller->is_suspended());
  controller->store({60, 30, 30});
  window->post(Notification::DidResize);
  controller->layout();
  EXPECT_EQ(centre(*window->close), (Point{28, 22}));

  window->fullscreen = true;
  window->post(Notification::DidEnterFullScreen);
  EXPECT_FALSE(controller->is_suspended());
  EXPECT_EQ(centre(*window->close), (Point{28, 22}));  // full screen: left alone

  window->post(Notification::WillExitFullScreen);
  window->fullscreen = false;
  window->post(Notification::DidResize);
  EXPECT_EQ(centre(*window->close), (Point{28, 22}));
  window->post(Notification::DidExitFullScreen);
  EXPECT_FALSE(controller->is_suspended());
  EXPECT_EQ(centre(*window->close), (Point{60, 30}));
}

TEST_F(ControllerTest, SameWindowKeepsItsController) {
  auto first = place(window, {28, 22, 23});
  auto again = place(window, {40, 22, 23});
  EXPECT_EQ(first, again);
  EXPECT_EQ(MAIN, first);
  EXPECT_EQ(first->geometry(), (Geometry{40, 22, 23}));
  EXPECT_EQ(centre(*window->close).x, 40);
}

TEST_F(ControllerTest, SecondWindowReplacesTheController) {
  std::weak_ptr<Controller> first = place(window, {28, 22, 23});
  auto other = std::make_shared<MemoryWindow>(1024, 680);
  auto second = place(other, {28, 22, 23});

  EXPECT_EQ(MAIN, second);
  EXPECT_TRUE(first.expired());
  // The first window's observations are gone with its controller.
  EXPECT_FALSE(window->strip->has_frame_observers());
  EXPECT_FALSE(window->close->posts_frame_changes());
  window->close->move_by_toolkit({100, 100, 14, 14});
  window->post(Notification::DidResize);
  EXPECT_EQ(window->close->frame(), (Rect{100, 100, 14, 14}));
  // The second one is looked after.
  other->close->move_by_toolkit({100, 100, 14, 14});
  other->post(Notification::DidResize);
  EXPECT_EQ(centre(*other->close), (Point{28, 22}));
}

TEST_F(ControllerTest, ClosingTheWindowEmptiesMain) {
  std::weak_ptr<Controller> first = place(window, {28, 22, 23});
  window->post(Notification::WillClose);
  EXPECT_EQ(MAIN, nullptr);
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(window->close->posts_frame_changes());

  auto other = std::make_shared<MemoryWindow>(1440, 900);
  auto next = place(other, {28, 22, 23});
  EXPECT_EQ(MAIN, next);
}

TEST_F(ControllerTest, ClosingAnotherControllersWindowLeavesMainAlone) {
  auto old_controller = Controller::create(window, {28, 22, 23}, nullptr);
  auto other = std::make_shared<MemoryWindow>(1440, 900);
  auto current = place(other, {28, 22, 23});
  window->post(Notification::WillClose);
  EXPECT_EQ(MAIN, current);
}

TEST_F(ControllerTest, GoneWindowIsNotLaidOut) {
  auto controller = place(window, {28, 22, 23});
  std::weak_ptr<MemoryWindow> weak = window;
  auto strip = window->strip;
  window.reset();
  EXPECT_TRUE(weak.expired());
  controller->store({60, 30, 30});
  controller->layout();  // nothing to do, nothing to crash on
  EXPECT_EQ(strip->frame(), (Rect{0, 0, 1440, 44}));
}

TEST_F(ControllerTest, WatchedViewsGetTheirOwnSettingBack) {
  window->minimize->set_posts_frame_changes(true);
  auto controller = place(window, {28, 22, 23});
  for (const auto& view : {window->strip, window->close, window->minimize, window->maximize}) {
    EXPECT_TRUE(view->posts_frame_changes());
    EXPECT_TRUE(view->has_frame_observers());
  }

  // The toolkit rebuilt its close button: the old one is no longer watched.
  auto old_close = window->close;
  window->close = MemoryView::create({7, 7, 14, 14}, window->strip);
  controller->layout();
  EXPECT_FALSE(old_close->posts_frame_changes());
  EXPECT_FALSE(old_close->has_frame_observers());
  EXPECT_TRUE(window->close->posts_frame_changes());
  EXPECT_EQ(centre(*window->close), (Point{28, 22}));

  controller.reset();
  MAIN.reset();
  EXPECT_FALSE(window->strip->posts_frame_changes());
  EXPECT_FALSE(window->close->posts_frame_changes());
  EXPECT_TRUE(window->minimize->posts_frame_changes());
  EXPECT_FALSE(window->maximize->posts_frame_changes());
  for (const auto& view : {window->strip, window->close, window->minimize, window->maximize}) {
    EXPECT_FALSE(view->has_frame_observers());
  }
}

TEST_F(ControllerTest, SameViewsAreNotWatchedAgain) {
  auto controller = place(window, {28, 22, 23});
  // Turning posting off behind the controller's back shows whether it
  // subscribes anew: an unchanged list of views is left as it is.
  window->close->set_posts_frame_changes(false);
  controller->store({40, 22, 23});
  controller->layout();
  EXPECT_FALSE(window->close->posts_frame_changes());
}

}  // namespace
}  // namespace kestrimo::traffic_lights
