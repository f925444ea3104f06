// The three scripts that turn presses into window gestures share the gesture
// module: the chrome script in the product page, the frame relay in the
// page's frames, and the shell's drag regions. One table of presses runs
// against each of them, with real input, and each must give the shell the
// same calls and show the same cursor:
//   chrome       the table's page is the product page;
//   frame relay  the product page is one frame filling the window, which
//                shows the table's page;
//   drag region  the table's page is the product page with its whole body a
//                drag region, as the startup page is.
// Every press is a drag of 12 × 8 CSS pixels towards the middle of the
// page (moves outside the window would not reach it), so a drag region
// would move the window if it took the press.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fixture_server.h"
#include "page_harness.h"

namespace kestrimo::script_test {
namespace {

enum class User { Chrome, FrameRelay, DragRegion };

std::string name_of(User user) {
  switch (user) {
    case User::Chrome: return "Chrome";
    case User::FrameRelay: return "FrameRelay";
    case User::DragRegion: return "DragRegion";
  }
  return "";
}
void PrintTo(User user, std::ostream* out) { *out << name_of(user); }
std::string user_name(const testing::TestParamInfo<User>& info) { return name_of(info.param); }

std::string page_html(const std::string& content, const std::string& body_attributes) {
  return R"(<!doctype html><html><head><meta charset="utf-8"><style>
  body { margin: 0; height: 100vh; font: 12px sans-serif; }
  .at { position: absolute; display: block; box-sizing: border-box; margin: 0; padding: 0;
        top: 5px; width: 44px; height: 30px; border: 0; overflow: hidden; }
</style></head><body )" + body_attributes + ">" + content + "</body></html>";
}

// Elements in the header band and whether a press on them stays with the
// page. Each is 44 × 30 CSS pixels, 50 apart, pressed in its middle.
struct ElementCase {
  const char* name;
  const char* html;  // one element of class "at"; its place is added
  bool keeps_press;
};

const std::vector<ElementCase> kElements = {
    {"plain text", R"(<span class="at">text</span>)", false},
    {"text inside a button", R"(<button class="at"><span>b</span></button>)", true},
    {"a link", R"(<a class="at" href="#linked">link</a>)", true},
    {"an input", R"(<input class="at">)", true},
    {"a text area", R"(<textarea class="at"></textarea>)", true},
    {"a label", R"(<label class="at">label</label>)", true},
    {"a summary", R"(<details class="at"><summary style="display: block; height: 100%">more</summary></details>)", true},
    {"a canvas", R"(<canvas class="at"></canvas>)", true},
    {"editable text", R"(<div class="at" contenteditable>edit</div>)", true},
    {"contenteditable=false", R"(<div class="at" contenteditable="false">fixed</div>)", false},
    {"text inside tabindex=0", R"(<div class="at" tabindex="0"><span>t0</span></div>)", true},
    {"text inside tabindex=-1", R"(<div class="at" tabindex="-1"><span>t-1</span></div>)", false},
    {"role=button", R"(<div class="at" role="button">rb</div>)", true},
    {"role=link", R"(<div class="at" role="link">rl</div>)", true},
    {"text inside role=tab", R"(<div class="at" role="tab"><span>tab</span></div>)", true},
    {"role=menuitem", R"(<div class="at" role="menuitem">mi</div>)", true},
    {"role=menu", R"(<div class="at" role="menu">m</div>)", true},
    {"a button in a shadow root", R"(<div class="at shadow-host"></div>)", true},
};

double element_left(std::size_t index) { return 20.0 + 50.0 * static_cast<double>(index); }

std::string elements_content() {
  std::string html;
  for (std::size_t i = 0; i < kElements.size(); ++i) {
    std::string element = kElements[i].html;
    // The place goes into the element's first tag.
    element.insert(element.find('>'), " style=\"left: " + std::to_string(element_left(i)) + "px\"");
    html += element + "\n";
  }
  // Only the composed path shows the button: the event's target is the host.
  html += R"(<script>
    for (const host of document.querySelectorAll(".shadow-host")) {
      host.attachShadow({ mode: "open" }).innerHTML =
        '<button style="width: 44px; height: 30px; border: 0">s</button>';
    }
  </script>)";
  return html;
}

// A plain page with a button over the left half of the top 14 window points,
// sized in viewport units so that it covers the same points at every zoom.
const char* const kEdgeContent =
    R"(<button style="position: fixed; left: 0; top: 0; width: 50vw; height: 2vh; border: 0"></button>)";

// Presses in window points on a 1000 × 700 window; at page scale 2 the
// same points are half as many CSS pixels, and the edge band stays 6 points.
// WebKit gives the page whole CSS pixels, so at scale 2 window point 7 is
// CSS pixel 3, still in the band: the first points past it here are 8 from
// the top or left and 992 from the left. No press lies within a few pixels
// of the one before, where it would count as the second press of a double
// click (which a drag region takes for a maximize).
struct EdgeCase {
  const char* name;
  double x;
  double y;
  std::vector<Call> expected;
};

const std::vector<EdgeCase> kEdgePresses = {
    {"the top-left corner, on the button", 3, 3, {resize_call("NorthWest")}},
    {"the top edge on the button", 200, 6, {resize_call("North")}},
    {"the top edge on plain page", 700, 6, {resize_call("North")}},
    {"on the button past the band", 200, 8, {}},
    {"plain page past the band, in the header band", 700, 8, {drag_call()}},
    {"the top-right corner", 998, 1, {resize_call("NorthEast")}},
    {"the left edge in the header band", 6, 30, {resize_call("West")}},
    {"the right edge in the header band", 994, 30, {resize_call("East")}},
    {"past the left edge's band in the header band", 8, 30, {drag_call()}},
    {"past the right edge's band in the header band", 992, 30, {drag_call()}},
    {"the left edge below the header band", 6, 300, {resize_call("West")}},
    {"the bottom-left corner", 2, 698, {resize_call("SouthWest")}},
    {"the bottom edge", 500, 694, {resize_call("South")}},
    {"the bottom-right corner", 997, 697, {resize_call("SouthEast")}},
};

// The cursor every user shows while the pointer rests at an edge.
std::string cursor_of(const std::vector<Call>& expected) {
  if (expected.empty() || expected[0].command != "desktop_begin_resize") return "";
  const std::string edge = expected[0].args["edge"];
  if (edge == "North" || edge == "South") return "ns-resize";
  if (edge == "East" || edge == "West") return "ew-resize";
  if (edge == "NorthWest" || edge == "SouthEast") return "nwse-resize";
  return "nesw-resize";
}

class GestureAgreementTest : public testing::TestWithParam<User> {
 protected:
  // Opens `content` the way this test's user sees it.
  bool open(PageHarness& page, const std::string& content) {
    switch (GetParam()) {
      case User::Chrome:
        product.page("/page.html", page_html(content, ""));
        return loaded(page);
      case User::DragRegion:
        product.page("/page.html", page_html(content, R"(data-kestrimo-drag-region="deep")"));
        return loaded(page);
      case User::FrameRelay:
        frames.page("/frame.html", page_html(content, ""));
        product.page("/page.html",
                     page_html(R"(<iframe id="f" src=")" + frames.url("/frame.html") +
                                   R"(" data-desktop-frame-origin=")" + frames.origin() +
                                   R"(" style="position: fixed; left: 0; top: 0; width: 100vw; height: 100vh; border: 0"></iframe>)",
                               ""));
        return loaded(page) && frame_has_band(page, 6);
    }
    return false;
  }

  // Loads the product page and lets the chrome's start-up calls arrive, so
  // that only the presses' calls come after.
  bool loaded(PageHarness& page) {
    if (!page.load(product.url("/page.html"))) return false;
    page.settle();
    return true;
  }

  // Zooms the page to 200 % and waits until the page's chrome, and a frame's
  // context, have the band of 3 CSS pixels.
  bool zoom_to_200(PageHarness& page) {
    page.run("for (let i = 0; i < 10; i++) window.__kestrimoChrome.zoomIn();");
    if (!page.wait_for("document.documentElement.getAttribute('data-kestrimo-edge-band') === '3'")) {
      return false;
    }
    // The new window-button geometry goes out at the next frame.
    page.next_frame();
    page.settle();
    return GetParam() != User::FrameRelay || frame_has_band(page, 3);
  }

  static bool frame_has_band(PageHarness& page, double inset) {
    const bool has = wait_until([&] {
      const json report = page.frame_report("#f");
      return report.is_object() && report["context"].is_object() &&
             report["context"]["inset"] == inset;
    });
    if (!has) ADD_FAILURE() << "the frame never had a context with inset " << inset;
    return has;
  }

  std::string cursor(PageHarness& page) {
    if (GetParam() == User::FrameRelay) {
      const json report = page.frame_report("#f");
      return report.is_object() ? report["cursor"].get<std::string>() : "<no report>";
    }
    return page.evaluate("document.documentElement.style.getPropertyValue('cursor')");
  }

  void expect_edge_presses(PageHarness& page, double scale) {
    for (const auto& c : kEdgePresses) {
      SCOPED_TRACE(c.name);
      const double x = c.x / scale;
      const double y = c.y / scale;
      page.move_to(x, y);
      const std::string wanted = cursor_of(c.expected);
      std::string shown;
      EXPECT_TRUE(wait_until([&] { return (shown = cursor(page)) == wanted; }))
          << "the cursor is \"" << shown << "\", not \"" << wanted << "\"";
      page.clear_calls();
      page.drag_by(x, y, c.x < 500 ? 12 : -12, c.y < 350 ? 8 : -8);
      page.settle();
      EXPECT_EQ(page.calls(), c.expected);
    }
  }

  FixtureServer product;
  FixtureServer frames;
};

TEST_P(GestureAgreementTest, InteractiveElementsKeepTheirPressesInTheHeaderBand) {
  PageHarness page;
  ASSERT_TRUE(open(page, elements_content()));
  for (std::size_t i = 0; i < kElements.size(); ++i) {
    const auto& c = kElements[i];
    SCOPED_TRACE(c.name);
    page.clear_calls();
    page.drag_by(element_left(i) + 22, 20, 12, 8);
    page.settle();
    EXPECT_EQ(page.calls(), c.keeps_press ? std::vector<Call>{} : std::vector<Call>{drag_call()});
  }
}

TEST_P(GestureAgreementTest, EdgeBandResizesWithItsCursorAndNeverMoves) {
  PageHarness page;
  ASSERT_TRUE(open(page, kEdgeContent));
  expect_edge_presses(page, 1);
}

TEST_P(GestureAgreementTest, EdgeBandStaysSixWindowPointsAtPageScaleTwo) {
  PageHarness page;
  ASSERT_TRUE(open(page, kEdgeContent));
  ASSERT_TRUE(zoom_to_200(page));
  ASSERT_EQ(page.zoom_level(), 2.0);
  expect_edge_presses(page, 2);
}

INSTANTIATE_TEST_SUITE_P(EachUser, GestureAgreementTest,
                         testing::Values(User::Chrome, User::FrameRelay, User::DragRegion),
                         user_name);

}  // namespace
}  // namespace kestrimo::script_test
