// The shell's drag regions beside the page's chrome. The drag-region script
// listens from document start, before the chrome script, so the chrome
// cannot stop it: it keeps off the edge band the chrome declares on the root
// element. A press there resizes the window only, a double press there never
// maximizes it, and the band is there exactly while the window can be
// resized from the page: not after `refresh` says otherwise, and not on a
// page without the chrome script. Real input throughout; every press is a
// drag past the drag threshold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_server.h"
#include "page_harness.h"

namespace kestrimo::script_test {
namespace {

// The whole body is a drag region, as on the startup page (flow-root keeps
// the paragraph's margin inside the body, so the body reaches the top).
const char* const kRegionPage = R"(<!doctype html>
<html><head><meta charset="utf-8"></head>
<body data-kestrimo-drag-region="deep" style="margin: 0; height: 100vh; display: flow-root">
<p>region</p></body></html>)";

const char* const kBand = "document.documentElement.getAttribute('data-kestrimo-edge-band')";

Call maximize_call() { return {"shell_start_dragging", {{"toggleMaximize", true}}}; }

class DragRegionEdgeTest : public testing::Test {
 protected:
  DragRegionEdgeTest() { server.page("/region.html", kRegionPage); }

  // Drags from a point of the 1000 × 700 page towards its middle, so that
  // every move stays inside the window.
  static std::vector<Call> drag_calls(PageHarness& page, double x, double y) {
    page.clear_calls();
    page.drag_by(x, y, x < 500 ? 12 : -12, y < 350 ? 8 : -8);
    page.settle();
    return page.calls();
  }

  // Presses twice quickly at a point and waits until the page has seen both
  // releases.
  static std::vector<Call> double_click_calls(PageHarness& page, double x, double y) {
    page.clear_calls();
    page.move_to(x, y);
    const int before = page.seen("mouseup");
    command_output("xdotool click --repeat 2 --delay 80 1");
    EXPECT_TRUE(wait_until([&] { return page.seen("mouseup") >= before + 2; }));
    page.settle();
    return page.calls();
  }

  FixtureServer server;
};

TEST_F(DragRegionEdgeTest, DoublePressOnTheEdgeBandResizesAndNeverMaximizes) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/region.html")));
  page.settle();
  EXPECT_EQ(page.evaluate(kBand), "6");
  EXPECT_EQ(double_click_calls(page, 3, 300),
            (std::vector<Call>{resize_call("West"), resize_call("West")}));
  // Off the band the same double press maximizes.
  const std::vector<Call> inside = double_click_calls(page, 300, 300);
  EXPECT_EQ(inside, std::vector<Call>{maximize_call()});
}

TEST_F(DragRegionEdgeTest, TheBandFollowsTheWindowMode) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/region.html")));
  page.settle();
  struct Case {
    const char* name;
    bool can_resize;
    bool fullscreen;
    json band;
    std::vector<Call> at_left_edge;
  };
  for (const auto& c : std::vector<Case>{
           {"not resizable", false, false, nullptr, {drag_call()}},
           {"resizable again", true, false, "6", {resize_call("West")}},
           {"full screen", false, true, nullptr, {drag_call()}},
           {"out of full screen", true, false, "6", {resize_call("West")}},
       }) {
    SCOPED_TRACE(c.name);
    page.refresh(c.can_resize, c.fullscreen);
    EXPECT_TRUE(page.wait_for(std::string(kBand) + " === " + c.band.dump()));
    // Leaving full screen sends the window-button geometry again, at the
    // next frame.
    page.next_frame();
    page.settle();
    EXPECT_EQ(drag_calls(page, 3, 300), c.at_left_edge);
    // Away from the edges the region drags in every mode.
    EXPECT_EQ(drag_calls(page, 300, 300), std::vector<Call>{drag_call()});
  }
}

TEST_F(DragRegionEdgeTest, WithoutTheChromeScriptTheRegionDragsFromEdgeToEdge) {
  PageHarness::Options options;
  options.product_scripts = false;
  PageHarness page(options);
  ASSERT_TRUE(page.load(server.url("/region.html")));
  EXPECT_EQ(page.evaluate(kBand), nullptr);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{3, 300}, {2, 2}, {997, 697}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(drag_calls(page, x, y), std::vector<Call>{drag_call()});
  }
}

}  // namespace
}  // namespace kestrimo::script_test
