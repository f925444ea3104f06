// Window gestures from embedded frames: the product page tells each of its
// loopback frames where it sits, the frame relays presses in the header band
// and the edge band (mapped onto the product page, also when the frame is
// scaled), and the product page acts only on presses from the declared frame
// inside that frame's box. Frames elsewhere, frames without context and top
// documents relay nothing. Real input throughout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_server.h"
#include "page_harness.h"

namespace kestrimo::script_test {
namespace {

// The frame's own page: a link and plain text in its top 44 pixels.
const char* const kFramePage = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
  html, body { margin: 0; height: 100%; background: #ddd; font: 14px sans-serif; }
  a, p { position: absolute; display: block; margin: 0; top: 5px; height: 30px; }
</style></head><body>
<a href="#inside" style="left: 40px; width: 100px">link</a>
<p style="left: 200px; width: 100px">plain text</p>
</body></html>)";

std::string product_page(const std::string& frames) {
  return R"(<!doctype html><html><head><meta charset="utf-8"><style>
  body { margin: 0; height: 100vh; }
  iframe { position: absolute; border: 0; }
</style></head><body>)" + frames + "</body></html>";
}

std::string frame(const std::string& id, const std::string& src, const std::string& origin,
                  const std::string& style) {
  return "<iframe id=\"" + id + "\" src=\"" + src + "\" data-desktop-frame-origin=\"" + origin +
         "\" style=\"" + style + "\"></iframe>";
}

const char* const kPressCount =
    "window.__probe.frameMessages.filter((message) => message.type === 'press').length";

struct PressCase {
  const char* name;
  double x;  // where to click, in the product page's CSS pixels
  double y;
  std::vector<Call> expected;
};

class FrameRelayTest : public testing::Test {
 protected:
  FrameRelayTest() {
    frames.page("/frame.html", kFramePage);
    third.page("/frame.html", kFramePage);
  }

  // Waits until the frame's probe has seen a context message.
  static json context_in(PageHarness& page, const std::string& selector) {
    json report;
    wait_until([&] {
      report = page.frame_report(selector);
      return report.is_object() && report["context"].is_object();
    });
    return report;
  }

  // Clicks each case's point inside frames and compares what reached the
  // shell. The frame's report of the release comes after any press message
  // it relayed, so once it is in, the product page has acted.
  static void expect_presses(PageHarness& page, const std::vector<PressCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      page.clear_calls();
      page.click_at(c.x, c.y);
      page.settle();
      EXPECT_EQ(page.calls(), c.expected);
    }
  }

  // Has the frame's probe post a press message and waits until the product
  // page has received it (and so handled it).
  static void post_press(PageHarness& page, const std::string& selector, const std::string& x,
                         const std::string& y) {
    const json before = page.evaluate(kPressCount);
    page.frame_post_press(selector, x, y);
    page.wait_for(std::string(kPressCount) + " > " + before.dump());
    page.settle();
  }

  FixtureServer product;
  FixtureServer frames;
  FixtureServer third;
};

TEST_F(FrameRelayTest, FrameAtTheTopLeftRelaysEdgeAndHeaderPresses) {
  product.page("/page.html", product_page(frame("f", frames.url("/frame.html"), frames.origin(),
                                                "left: 0; top: 0; width: 400px; height: 300px")));
  PageHarness page;
  ASSERT_TRUE(page.load(product.url("/page.html")));
  const json report = context_in(page, "#f");
  EXPECT_EQ(report["context"], json::parse(R"({
      "protocol": "kestrimo.desktop-frame.v1", "type": "context", "left": 0, "top": 0,
      "width": 400, "height": 300, "viewportWidth": 1000, "viewportHeight": 700, "inset": 6,
      "resizable": true, "headerHeight": 44})"));
  EXPECT_EQ(report["origin"], frames.origin());

  // Cursors inside the frame follow the window's edges.
  for (const auto& [x, y, cursor] : std::vector<std::tuple<double, double, std::string>>{
           {2, 2, "nwse-resize"}, {200, 3, "ns-resize"}, {3, 150, "ew-resize"}, {200, 100, ""}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    page.move_to(x, y);
    json seen;
    EXPECT_TRUE(wait_until([&] {
      seen = page.frame_report("#f");
      return seen.is_object() && seen["cursor"] == cursor;
    })) << seen.dump();
    if (!cursor.empty()) {
      EXPECT_EQ(seen["priority"], "important");
    }
  }

  expect_presses(page, {
      {"the frame's (0, 0)", 0, 0, {resize_call("NorthWest")}},
      {"the left edge", 3, 150, {resize_call("West")}},
      {"a link in the header band", 90, 20, {}},
      {"plain text in the header band", 250, 15, {drag_call()}},
      {"below the header band", 250, 100, {}},
  });
  EXPECT_EQ(page.evaluate("window.__probe.frameMessages.filter((message) => message.type === 'press')"
                          ".map(({ x, y }) => [x, y])"),
            json::parse("[[0, 0], [3, 150], [250, 15]]"));
}

TEST_F(FrameRelayTest, ScaledFrameMapsPressesOntoItsBoxInTheProductPage) {
  // 300 × 150 scaled by 2: the box is 600 × 300 at (100, 0), while the
  // frame's own viewport stays 300 × 150.
  product.page("/page.html",
               product_page(frame("f", frames.url("/frame.html"), frames.origin(),
                                  "left: 100px; top: 0; width: 300px; height: 150px; "
                                  "transform: scale(2); transform-origin: 0 0")));
  PageHarness page;
  ASSERT_TRUE(page.load(product.url("/page.html")));
  const json report = context_in(page, "#f");
  EXPECT_EQ(report["context"]["left"], 100);
  EXPECT_EQ(report["context"]["width"], 600);
  EXPECT_EQ(report["innerWidth"], 300);

  expect_presses(page, {
      {"product (500, 40): frame (200, 20), inside the band", 500, 40, {drag_call()}},
      {"product (500, 50): frame (200, 25), below the band", 500, 50, {}},
  });
  EXPECT_EQ(page.evaluate("window.__probe.frameMessages.filter((message) => message.type === 'press')"
                          ".map(({ x, y }) => [x, y])"),
            json::parse("[[500, 40]]"));
}

TEST_F(FrameRelayTest, WithoutResizingBorderPressesRelayOnlyInTheHeaderBand) {
  product.page("/page.html", product_page(frame("f", frames.url("/frame.html"), frames.origin(),
                                                "left: 0; top: 0; width: 400px; height: 300px")));
  PageHarness::Options options;
  options.can_resize = false;
  PageHarness page(options);
  ASSERT_TRUE(page.load(product.url("/page.html")));
  EXPECT_EQ(context_in(page, "#f")["context"]["resizable"], false);
  expect_presses(page, {
      {"the left edge below the header band", 2, 100, {}},
      {"the left edge in the header band", 2, 20, {drag_call()}},
      {"the frame's (0, 0)", 0, 0, {drag_call()}},
  });
  page.move_to(2, 100);
  page.move_to(2, 2);
  EXPECT_EQ(page.frame_report("#f")["cursor"], "");
}

TEST_F(FrameRelayTest, FramesOffTheLoopbackAddressOrWithoutContextRelayNothing) {
  const std::string foreign_origin = "http://localhost:" + frames.origin().substr(sizeof("http://127.0.0.1:") - 1);
  product.page("/page.html",
               product_page(frame("foreign", frames.localhost_url("/frame.html"), foreign_origin,
                                  "left: 0; top: 0; width: 400px; height: 300px") +
                            frame("uninformed", frames.url("/frame.html"), "http://127.0.0.1:1",
                                  "left: 500px; top: 0; width: 400px; height: 300px")));
  PageHarness page;
  ASSERT_TRUE(page.load(product.url("/page.html")));
  // The frame at localhost has its context: it is the host that keeps it quiet.
  EXPECT_EQ(context_in(page, "#foreign")["context"]["left"], 0);
  // The other frame's declared origin is not its own: no context reaches it.
  page.next_frame();
  EXPECT_EQ(page.frame_report("#uninformed")["context"], nullptr);

  expect_presses(page, {
      {"plain text in the frame at localhost", 250, 15, {}},
      {"the top-left corner in the frame at localhost", 1, 1, {}},
      {"plain text in the frame without context", 750, 15, {}},
      {"the top edge in the frame without context", 750, 2, {}},
  });
  EXPECT_EQ(page.evaluate(kPressCount), 0);
  for (const auto& [selector, x, y] : std::vector<std::tuple<std::string, double, double>>{
           {"#foreign", 2, 2}, {"#uninformed", 502, 2}}) {
    page.move_to(x, y);
    page.move_to(x + 1, y);
    EXPECT_EQ(page.frame_report(selector)["cursor"], "") << selector;
  }
}

TEST_F(FrameRelayTest, TopDocumentRunsNoRelay) {
  // The frame's page loaded on its own, with a context posted to itself: a
  // top document is its own parent, so only the relay's guard keeps it quiet.
  PageHarness::Options options;
  options.product_scripts = false;
  PageHarness page(options);
  ASSERT_TRUE(page.load(frames.url("/frame.html")));
  page.run(R"(window.postMessage({ protocol: "kestrimo.desktop-frame.v1", type: "context", left: 0,
      top: 0, width: innerWidth, height: innerHeight, viewportWidth: innerWidth,
      viewportHeight: innerHeight, inset: 50, resizable: true, headerHeight: 1000 }, "*");)");
  ASSERT_TRUE(page.wait_for("window.__probe.frameMessages.some((message) => message.type === 'context')"));
  page.move_to(10, 10);
  page.click_at(250, 15);
  page.click_at(10, 300);
  // Messages the page posts to itself arrive in order: once this one is in,
  // any press message posted before it would be too.
  page.run(R"(window.postMessage({ protocol: "test", type: "barrier" }, "*");)");
  ASSERT_TRUE(page.wait_for("window.__probe.frameMessages.some((message) => message.type === 'barrier')"));
  EXPECT_EQ(page.evaluate(kPressCount), 0);
  EXPECT_EQ(page.evaluate("document.documentElement.style.getPropertyValue('cursor')"), "");
}

TEST_F(FrameRelayTest, ProductPageActsOnlyOnPressesFromTheDeclaredFrameInsideItsBox) {
  product.page("/page.html",
               product_page(frame("f", frames.url("/frame.html"), frames.origin(),
                                  "left: 100px; top: 0; width: 400px; height: 300px") +
                            // Served from a third origin while declaring the frames' one.
                            frame("impostor", third.url("/frame.html"), frames.origin(),
                                  "left: 600px; top: 0; width: 300px; height: 200px")));
  PageHarness page;
  ASSERT_TRUE(page.load(product.url("/page.html")));
  struct Case {
    const char* name;
    const char* frame;
    const char* x;
    const char* y;
    std::vector<Call> expected;
  };
  for (const auto& c : std::vector<Case>{
           {"header band inside the box", "#f", "150", "20", {drag_call()}},
           {"left of the box", "#f", "50", "20", {}},
           {"below the box, at the window's bottom edge", "#f", "150", "697", {}},
           {"the box's top-left corner, on the top edge", "#f", "100", "0", {resize_call("North")}},
           {"the box's right edge", "#f", "500", "20", {drag_call()}},
           {"x not a number", "#f", "NaN", "20", {}},
           {"y infinite", "#f", "150", "Infinity", {}},
           {"x as text", "#f", "'150'", "20", {}},
           {"a frame of another origin", "#impostor", "650", "20", {}},
       }) {
    SCOPED_TRACE(c.name);
    page.clear_calls();
    post_press(page, c.frame, c.x, c.y);
    EXPECT_EQ(page.calls(), c.expected);
  }

  // The product page itself is no frame.
  page.clear_calls();
  page.run(R"(window.postMessage({ protocol: "kestrimo.desktop-frame.v1", type: "press", x: 150, y: 20 }, "*");)");
  ASSERT_TRUE(page.wait_for(std::string(kPressCount) + " === 10"));
  page.settle();
  EXPECT_EQ(page.calls(), std::vector<Call>{});

  // While a resize is outstanding, frame presses are dropped.
  page.hold("desktop_begin_resize");
  post_press(page, "#f", "100", "0");
  post_press(page, "#f", "150", "20");
  EXPECT_EQ(page.calls(), std::vector<Call>{resize_call("North")});
  ASSERT_TRUE(page.release("desktop_begin_resize", true));
  page.clear_calls();
  post_press(page, "#f", "150", "20");
  EXPECT_EQ(page.calls(), std::vector<Call>{drag_call()});
}

}  // namespace
}  // namespace kestrimo::script_test
