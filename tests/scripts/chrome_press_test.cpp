// Presses and pointer moves in the product page, with real input: the header
// band drags the window, the edge band resizes it with the matching cursor,
// interactive elements (across shadow roots) and the shell's own drag
// regions keep their presses, and only trusted primary presses count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_server.h"
#include "page_harness.h"

namespace kestrimo::script_test {
namespace {

// A 1000 × 700 viewport with one element of each kind in the header band,
// each 60 × 30 CSS pixels at top 5.
const char* const kPressPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
  body { margin: 0; height: 100vh; font: 14px sans-serif; }
  .at { position: absolute; display: block; box-sizing: border-box; margin: 0; padding: 0;
        width: 60px; height: 30px; top: 5px; border: 0; }
</style></head><body>
<span class="at" style="left: 100px">text</span>
<button class="at" style="left: 170px"><span>button</span></button>
<a class="at" href="#linked" style="left: 240px">link</a>
<input class="at" style="left: 310px">
<div class="at" role="tab" style="left: 380px"><span>tab</span></div>
<div class="at" tabindex="0" style="left: 450px"><span>focusable</span></div>
<div class="at" tabindex="-1" style="left: 520px"><span>unfocusable</span></div>
<div class="at" contenteditable style="left: 590px">editable</div>
<div class="at" id="shadow-host" style="left: 660px"></div>
<div class="at" data-kestrimo-drag-region style="left: 730px"><span>region</span></div>
<div class="at" data-kestrimo-drag-region="false" style="left: 800px"><span>opted out</span></div>
<canvas class="at" style="left: 870px"></canvas>
<script>
  // Only the composed path shows the button: the event's target is the host.
  document.getElementById("shadow-host").attachShadow({ mode: "open" }).innerHTML =
    '<button style="width: 60px; height: 30px; border: 0"><span>shadow</span></button>';
  document.addEventListener("contextmenu", (event) => event.preventDefault());
</script>
</body></html>)";

// One press: a point in CSS pixels of the viewport, a label for SCOPED_TRACE, and the exact list
// of shell calls it must produce. An empty list means the press must reach the shell not at all.
struct PressCase {
  const char* name;
  double x;
  double y;
  std::vector<Call> expected;
};

// Each test gets its own fixture server, with the press page registered before any harness loads
// it.
class ChromePressTest : public testing::Test {
 protected:
  ChromePressTest() { server.page("/press.html", kPressPage); }

  // Clicks each case's point and compares what reached the shell.
  void expect_presses(PageHarness& page, const std::vector<PressCase>& cases) {
    // Calls are cleared before each click, so a case sees only its own calls. The comparison comes
    // after `settle`, so it covers everything the harness has recorded by then.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      page.clear_calls();
      page.click_at(c.x, c.y);
      page.settle();
      EXPECT_EQ(page.calls(), c.expected);
    }
  }

  // Built before the test body runs; its pages are served for the whole test.
  FixtureServer server;
};

// At page scale 1 the header band covers rows 0 to 44, and the edge band is 6 pixels wide. So x =
// 6 resizes and x = 7 does not, and on the right 1000 − 994 = 6 resizes while 1000 − 993 = 7 does
// not. The edge band wins even over a button: (200, 6) lies in the button's box, which starts at
// top 5, and still resizes. tabindex=-1 is the only element case that still drags.
TEST_F(ChromePressTest, HeaderBandDragsExceptOnInteractiveElementsAndEdgeBandResizes) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/press.html")));
  expect_presses(page, {
      {"plain text in the header band", 130, 20, {drag_call()}},
      {"text inside a button", 200, 20, {}},
      {"a link", 270, 20, {}},
      {"an input", 340, 20, {}},
      {"text inside role=tab", 410, 20, {}},
      {"text inside tabindex=0", 480, 20, {}},
      {"text inside tabindex=-1", 550, 20, {drag_call()}},
      {"editable text", 620, 20, {}},
      {"a button in a shadow root", 690, 20, {}},
      {"the shell's drag region", 760, 20, {}},
      {"a drag region set to false", 830, 20, {}},
      {"a canvas", 900, 20, {}},
      {"the header band's last row, 44", 500, 44, {drag_call()}},
      {"just below the header band, 45", 500, 45, {}},
      {"the page below the header", 500, 300, {}},
      {"6 from the left edge", 6, 300, {resize_call("West")}},
      {"7 from the left edge", 7, 300, {}},
      {"6 from the right edge", 994, 300, {resize_call("East")}},
      {"7 from the right edge", 993, 300, {}},
      {"the top-left corner", 3, 3, {resize_call("NorthWest")}},
      {"the top edge over a button", 200, 6, {resize_call("North")}},
      {"the bottom-right corner", 997, 697, {resize_call("SouthEast")}},
      {"the bottom edge", 500, 697, {resize_call("South")}},
      {"the bottom-left corner", 2, 698, {resize_call("SouthWest")}},
      {"the top-right corner", 998, 1, {resize_call("NorthEast")}},
  });
}

// The band is 44 CSS pixels multiplied by the density: 44 × 1.125 = 49.5. Row 44 is inside either
// way, row 49 is inside only because of the density, and row 50 is outside.
TEST_F(ChromePressTest, HeaderBandFollowsThePageDensity) {
  // A body zoom of 1.125 makes the band 49.5 CSS pixels high.
  server.page("/dense.html", R"(<!doctype html><html><body style="margin: 0; height: 100vh; zoom: 1.125">
      <p>dense</p></body></html>)");
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/dense.html")));
  expect_presses(page, {
      {"44, inside the band only with density", 500, 44, {drag_call()}},
      {"49, inside", 500, 49, {drag_call()}},
      {"50, half a pixel below the band", 500, 50, {}},
  });
}

// Ten zoom steps must land exactly on scale 2, as the ASSERT_EQ checks. The edge band is 6 window
// points, so it shrinks to 6 / 2 = 3 CSS pixels: 3 resizes and 4 does not, and on the right 500 −
// 3 = 497 resizes. The header band, unlike at a higher density, stays 44 CSS pixels high at this
// page scale.
TEST_F(ChromePressTest, EdgeBandIsSixWindowPointsAtPageScaleTwo) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/press.html")));
  page.run("for (let i = 0; i < 10; i++) window.__kestrimoChrome.zoomIn();");
  // The page scale follows the zoom the shell has applied.
  ASSERT_TRUE(wait_until([&] {
    const auto sent = page.calls_of("desktop_sync_traffic_lights");
    return !sent.empty() && sent.back() == geometry_call(56, 44, 46);
  }));
  ASSERT_EQ(page.zoom_level(), 2.0);
  // CSS pixels from here on: the viewport is 500 × 350, the band 3 wide.
  expect_presses(page, {
      {"3 from the left edge", 3, 150, {resize_call("West")}},
      {"4 from the left edge", 4, 150, {}},
      {"3 from the right edge", 497, 150, {resize_call("East")}},
      {"4 from the right edge", 496, 150, {}},
      {"3 from the bottom edge", 250, 347, {resize_call("South")}},
      {"the header band still 44 high", 250, 44, {drag_call()}},
      {"45", 250, 45, {}},
  });
}

// Opposite corners share a diagonal cursor: top-left and bottom-right get nwse, top-right and
// bottom-left get nesw. Edges get ns or ew. The middle of the page and the header band leave the
// root's cursor empty.
TEST_F(ChromePressTest, EdgesShowTheirResizeCursorWhileHovered) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/press.html")));
  struct CursorCase {
    double x;
    double y;
    const char* cursor;
  };
  const std::string cursor = "document.documentElement.style.getPropertyValue('cursor')";
  for (const auto& c : std::vector<CursorCase>{{3, 3, "nwse-resize"},
                                               {500, 3, "ns-resize"},
                                               {997, 3, "nesw-resize"},
                                               {3, 350, "ew-resize"},
                                               {500, 350, ""},
                                               {997, 350, "ew-resize"},
                                               {3, 697, "nesw-resize"},
                                               {500, 697, "ns-resize"},
                                               {997, 697, "nwse-resize"},
                                               {130, 20, ""}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    page.move_to(c.x, c.y);
    // The check waits for the expression to become true rather than reading it once after the
    // move.
    EXPECT_TRUE(page.wait_for(cursor + " === '" + c.cursor + "'"));
    // Priority is checked only for the resize cursors; an empty value has no priority to compare.
    if (*c.cursor != '\0') {
      EXPECT_EQ(page.evaluate("document.documentElement.style.getPropertyPriority('cursor')"),
                "important");
    }
  }
}

// Button 3 presses at a header point and an edge point, and page-made events at the header, the
// edge and a corner, must all produce nothing. The page-made events are composed, bubbling
// button-0 mousedowns.
TEST_F(ChromePressTest, SecondaryButtonsAndSyntheticEventsDoNothing) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/press.html")));
  page.clear_calls();
  page.click_at(130, 20, 3);
  page.click_at(3, 300, 3);
  // A page script's own events at the same points.
  page.run(R"(for (const [x, y] of [[130, 20], [3, 300], [3, 3]]) {
      document.elementFromPoint(x, y).dispatchEvent(new MouseEvent("mousedown",
        { bubbles: true, cancelable: true, composed: true, button: 0, clientX: x, clientY: y }));
    })");
  page.settle();
  // Nothing at all, neither drag nor resize, reached the shell.
  EXPECT_EQ(page.calls(), std::vector<Call>{});
  // The same points with a real primary press do act.
  expect_presses(page, {{"a primary press", 130, 20, {drag_call()}}});
}

// `hold` keeps the resize command unanswered, so the presses and the move that follow happen while
// it is still outstanding.
TEST_F(ChromePressTest, WhileAResizeIsOutstandingPressesAndCursorsRest) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/press.html")));
  page.clear_calls();
  page.hold("desktop_begin_resize");
  page.click_at(3, 300);
  // Waits until the first resize has reached the shell, so that the later presses really come
  // while it is outstanding.
  ASSERT_TRUE(page.wait_for_calls("desktop_begin_resize", 1));
  const std::string cursor = "document.documentElement.style.getPropertyValue('cursor')";
  // The cursor set while moving to the edge stays: feedback rests too.
  EXPECT_EQ(page.evaluate(cursor), "ew-resize");
  page.click_at(3, 300);
  page.click_at(130, 20);
  page.move_to(500, 3);
  page.settle();
  // Only the first press arrives. The press at the header point and the move onto the top edge are
  // both ignored.
  EXPECT_EQ(page.calls(), std::vector<Call>{resize_call("West")});
  // Still ew-resize: moving onto the top edge did not switch the cursor to ns-resize.
  EXPECT_EQ(page.evaluate(cursor), "ew-resize");
  // Off the edges before the answer: a pointer resting on the top edge
  // would bring its own cursor back with the next pointer move.
  page.move_to(500, 300);

  // Once the shell has answered, the cursor goes and presses count again.
  ASSERT_TRUE(page.release("desktop_begin_resize", true));
  // Releasing with success clears the cursor even though the pointer is no longer on an edge.
  EXPECT_TRUE(page.wait_for(cursor + " === ''"));
  page.clear_calls();
  expect_presses(page, {{"a press after the resize", 130, 20, {drag_call()}}});
}

// A refused resize is logged, and the page does not stay stuck waiting: the second press sends its
// own resize.
TEST_F(ChromePressTest, RefusedResizeIsLoggedAndTheNextPressStillCounts) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/press.html")));
  page.refuse("desktop_begin_resize", "desktop controls are restricted to the main product window");
  expect_presses(page, {{"first press", 3, 300, {resize_call("West")}},
                        {"second press", 3, 300, {resize_call("West")}}});
  // One console error per refusal: the command name after the "KESTRIMO desktop: " prefix, then
  // the refusal text unchanged.
  EXPECT_EQ(page.evaluate("window.__probe.consoleErrors"),
            json::parse(R"([
              ["KESTRIMO desktop: desktop_begin_resize", "desktop controls are restricted to the main product window"],
              ["KESTRIMO desktop: desktop_begin_resize", "desktop controls are restricted to the main product window"]
            ])"));
}

// With `can_resize` off the corners and edges are ordinary page. (3, 3) and (3, 30) fall in the
// header band and drag; lower points do nothing.
TEST_F(ChromePressTest, WithoutResizingTheEdgeBandIsPlainPage) {
  PageHarness::Options options;
  options.can_resize = false;
  PageHarness page(options);
  ASSERT_TRUE(page.load(server.url("/press.html")));
  expect_presses(page, {
      {"the top-left corner, in the header band", 3, 3, {drag_call()}},
      {"the left edge in the header band", 3, 30, {drag_call()}},
      {"the left edge below it", 3, 300, {}},
      {"the bottom-right corner", 997, 697, {}},
  });
  // The pointer passes over the left edge and the top-left corner, both of which show a resize
  // cursor when resizing is allowed.
  page.move_to(3, 300);
  page.move_to(3, 3);
  page.settle();
  EXPECT_EQ(page.evaluate("document.documentElement.style.getPropertyValue('cursor')"), "");
}

}  // namespace
}  // namespace kestrimo::script_test
