// The page zoom: requests to the shell one at a time with the newest target
// winning, the remembered percentage normalised and re-applied at start, the
// floating control that keeps its size and place on screen at every zoom
// and hides unless hovered or focused, and the keyboard shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fixture_server.h"
#include "page_harness.h"

namespace kestrimo::script_test {
namespace {

// Saturated blue everywhere, so the control's light surface stands out on
// screen; a document-level listener shows which keys reach the page itself.
const char* const kZoomPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
  html, body { margin: 0; height: 100%; background: #0000ff; }
</style><script>
  window.__pageKeys = [];
  document.addEventListener("keydown", (event) => window.__pageKeys.push(event.key));
</script></head><body></body></html>)";

const std::string kControl = "document.querySelector('[data-kestrimo-zoom-control]')";

// A control that stays until the test is over.
const PageHarness::Options kControlStaysOptions = [] {
  PageHarness::Options options;
  options.zoom_hide_ms = 600000;
  return options;
}();

struct Box {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

class ZoomTest : public testing::Test {
 protected:
  ZoomTest() { server.page("/zoom.html", kZoomPage); }

  // Reloads the page with `stored` under the zoom key and the webview back
  // at 100 %, recording from there.
  static bool reload_with_stored(PageHarness& page, const std::string& stored) {
    page.run("sessionStorage.setItem('kestrimo.desktop.zoom.v1', " + json(stored).dump() + ")");
    webkit_web_view_set_zoom_level(page.view(), 1.0);
    page.clear_calls();
    return page.reload();
  }

  // What the control shows: the percentage (chosen and written), whether it
  // is shown, and which of its buttons are disabled; right after `first`
  // runs, in the same turn of the page.
  static json control_state(PageHarness& page, const std::string& first = "") {
    return page.evaluate(
        "(() => { " + first + "; return [window.__kestrimoChrome.getZoomPercent(), "
        "document.querySelector('[data-kestrimo-zoom-percent]').textContent, " + kControl +
        ".dataset.visible, " + kControl + ".getAttribute('aria-hidden'), "
        "...['out', 'in', 'reset'].map((action) => document.querySelector("
        "`[data-kestrimo-zoom-action='${action}']`).disabled)]; })()");
  }

  // The control's box in window points, from the page's own layout.
  static Box control_box(PageHarness& page) {
    const json rect = page.evaluate("(() => { const r = " + kControl +
                                    ".getBoundingClientRect(); return [r.left, r.top, r.right, "
                                    "r.bottom]; })()");
    const double zoom = page.zoom_level();
    return {rect[0].get<double>() * zoom, rect[1].get<double>() * zoom,
            rect[2].get<double>() * zoom, rect[3].get<double>() * zoom};
  }

  // The box of the light pixels the X server shows in the window's top
  // right, where the control floats over the blue page.
  static Box control_on_screen(PageHarness& page) {
    const int kWidth = 500;
    const int kLeft = static_cast<int>(std::lround(page.evaluate("window.innerWidth").get<double>() * page.zoom_level())) - kWidth;
    constexpr int kHeight = 120;
    const auto pixels = page.window_pixels(kLeft, 0, kWidth, kHeight);
    Box box{1e9, 1e9, -1, -1};
    for (int y = 0; y < kHeight && !pixels.empty(); ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb& pixel = pixels[static_cast<std::size_t>(y * kWidth + x)];
        if (pixel.red < 180 || pixel.green < 180) continue;
        box.left = std::min<double>(box.left, kLeft + x);
        box.top = std::min<double>(box.top, y);
        box.right = std::max<double>(box.right, kLeft + x + 1);
        box.bottom = std::max<double>(box.bottom, y + 1);
      }
    }
    return box;
  }

  // Waits for a page timer of `ms`: time passes in the page, not here.
  static void page_waits(PageHarness& page, int ms) {
    page.run("window.__waited = false; setTimeout(() => { window.__waited = true; }, " +
             std::to_string(ms) + ");");
    page.wait_for("window.__waited === true");
  }

  FixtureServer server;
};

bool near(const Box& a, const Box& b, double tolerance) {
  return std::abs(a.left - b.left) <= tolerance && std::abs(a.top - b.top) <= tolerance &&
         std::abs(a.right - b.right) <= tolerance && std::abs(a.bottom - b.bottom) <= tolerance;
}

void PrintTo(const Box& box, std::ostream* out) {
  *out << "[" << box.left << ", " << box.top << " – " << box.right << ", " << box.bottom << "]";
}

TEST_F(ZoomTest, ZoomInsDuringOneRequestCollapseIntoTheNewestAndTheControlShowsItAtOnce) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/zoom.html")));
  page.clear_calls();
  page.hold("shell_set_zoom");
  EXPECT_EQ(control_state(page, "for (let i = 0; i < 5; i++) window.__kestrimoChrome.zoomIn()"),
            json::parse(R"([150, "150%", "true", "false", false, false, false])"));
  ASSERT_TRUE(page.wait_for_calls("shell_set_zoom", 1));
  page.settle();
  EXPECT_EQ(page.calls_of("shell_set_zoom"), std::vector<Call>{zoom_call(1.1)});

  ASSERT_TRUE(page.release("shell_set_zoom"));
  ASSERT_TRUE(page.wait_for_calls("shell_set_zoom", 2));
  ASSERT_TRUE(page.release("shell_set_zoom", true));
  page.next_frame();
  page.settle();
  EXPECT_EQ(page.calls_of("shell_set_zoom"), (std::vector<Call>{zoom_call(1.1), zoom_call(1.5)}));
  EXPECT_EQ(page.zoom_level(), 1.5);
  EXPECT_EQ(page.evaluate("sessionStorage.getItem('kestrimo.desktop.zoom.v1')"), "150");
}

TEST_F(ZoomTest, AtALimitNothingIsSentButTheControlShows) {
  struct Case {
    const char* stored;
    const char* action;
    const char* expected_state;
  };
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/zoom.html")));
  for (const auto& c : std::vector<Case>{
           {"200", "zoomIn", R"([200, "200%", "true", "false", false, true, false])"},
           {"50", "zoomOut", R"([50, "50%", "true", "false", true, false, false])"},
           {"100", "resetZoom", R"([100, "100%", "true", "false", false, false, true])"},
       }) {
    SCOPED_TRACE(c.action);
    ASSERT_TRUE(reload_with_stored(page, c.stored));
    page.clear_calls();
    EXPECT_EQ(control_state(page, std::string("window.__kestrimoChrome.") + c.action + "()"),
              json::parse(c.expected_state));
    page.settle();
    EXPECT_EQ(page.calls_of("shell_set_zoom"), std::vector<Call>{});
  }
}

TEST_F(ZoomTest, StoredZoomIsNormalisedAndAppliedAgainWithoutShowingTheControl) {
  struct Case {
    const char* stored;
    int percent;
  };
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/zoom.html")));
  for (const auto& c : std::vector<Case>{{"155", 160},
                                         {"45", 50},
                                         {"230", 200},
                                         {"abc", 100},
                                         {" 120px", 120},
                                         {"-40", 50},
                                         {"", 100}}) {
    SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
    ASSERT_TRUE(reload_with_stored(page, c.stored));
    page.settle();
    const json state = control_state(page);
    EXPECT_EQ(state[0], c.percent);
    EXPECT_EQ(state[1], std::to_string(c.percent) + "%");
    EXPECT_EQ(state[2], "false") << "the start-up zoom showed the control";
    EXPECT_EQ(page.calls_of("shell_set_zoom"),
              c.percent == 100 ? std::vector<Call>{} : std::vector<Call>{zoom_call(c.percent / 100.0)});
  }
}

TEST_F(ZoomTest, ControlKeepsItsSizeAndPlaceOnScreenAtEveryZoom) {
  // 1400 points wide, so that even at 200 % the viewport is wider than the
  // 640 CSS pixels below which the control moves closer to the edge.
  PageHarness::Options options = kControlStaysOptions;
  options.width = 1400;
  PageHarness page(options);
  ASSERT_TRUE(page.load(server.url("/zoom.html")));
  struct Case {
    const char* steps;  // end at the case's zoom with the control shown
    double zoom;
    const char* compensation;
    const char* top;
  };
  std::vector<Box> on_screen;
  for (const auto& c : std::vector<Case>{
           {"window.__kestrimoChrome.resetZoom();", 1.0, "1", "1px"},
           {"for (let i = 0; i < 10; i++) window.__kestrimoChrome.zoomIn();", 2.0, "0.5", "0.5px"},
           {"window.__kestrimoChrome.resetZoom(); for (let i = 0; i < 5; i++) window.__kestrimoChrome.zoomOut();",
            0.5, "2", "2px"}}) {
    SCOPED_TRACE(c.zoom);
    page.run(c.steps);
    ASSERT_TRUE(wait_until([&] { return page.zoom_level() == c.zoom; }));
    const std::string anchor_style = "document.querySelector('[data-kestrimo-zoom-anchor]').style";
    EXPECT_TRUE(page.wait_for(anchor_style + ".getPropertyValue('--kestrimo-zoom-compensation') === '" +
                              c.compensation + "'"));
    EXPECT_EQ(page.evaluate(anchor_style + ".getPropertyValue('--kestrimo-zoom-control-top')"), c.top);
    // 1 point from the top, 20 from the right edge, 42 high, once the
    // reveal motion has settled.
    Box laid_out;
    EXPECT_TRUE(wait_until([&] {
      laid_out = control_box(page);
      return std::abs(laid_out.top - 1) < 0.5 && std::abs(laid_out.right - 1380) < 0.5 &&
             std::abs(laid_out.bottom - laid_out.top - 42) < 0.5;
    })) << testing::PrintToString(laid_out);
    // And on screen: the light surface covers that box.
    Box seen;
    EXPECT_TRUE(wait_until([&] {
      seen = control_on_screen(page);
      return near(seen, laid_out, 1.5);
    })) << "on screen " << testing::PrintToString(seen) << ", laid out " << testing::PrintToString(laid_out);
    on_screen.push_back(seen);
  }
  ASSERT_EQ(on_screen.size(), 3u);
  // The same place and height; the width only as exact as the text inside
  // renders at each zoom.
  for (const Box& box : {on_screen[1], on_screen[2]}) {
    EXPECT_NEAR(box.top, on_screen[0].top, 1);
    EXPECT_NEAR(box.bottom, on_screen[0].bottom, 1);
    EXPECT_NEAR(box.right, on_screen[0].right, 1);
    EXPECT_NEAR(box.left, on_screen[0].left, 8);
  }

  // At 50 % in a window 1000 points wide the viewport is 2000 CSS pixels:
  // 20 points from the edge; at 200 % it is 500: 12 points.
  ASSERT_TRUE(page.resize(1000, 700));
  EXPECT_TRUE(wait_until([&] { return std::abs(control_box(page).right - 980) < 0.5; }))
      << testing::PrintToString(control_box(page));
  page.run("for (let i = 0; i < 15; i++) window.__kestrimoChrome.zoomIn();");
  ASSERT_TRUE(wait_until([&] { return page.zoom_level() == 2.0; }));
  EXPECT_TRUE(wait_until([&] { return std::abs(control_box(page).right - 988) < 0.5; }))
      << testing::PrintToString(control_box(page));
}

TEST_F(ZoomTest, ControlHidesAfterTheDelayUnlessHoveredOrFocused) {
  constexpr int kHideMs = 1000;
  PageHarness::Options options;
  options.zoom_hide_ms = kHideMs;
  PageHarness page(options);
  ASSERT_TRUE(page.load(server.url("/zoom.html")));
  const std::string shown = kControl + ".dataset.visible === 'true' && " + kControl +
                            ".getAttribute('aria-hidden') === 'false'";
  const std::string hidden = kControl + ".dataset.visible === 'false' && " + kControl +
                             ".getAttribute('aria-hidden') === 'true' && getComputedStyle(" +
                             kControl + ").visibility === 'hidden'";
  const std::string zoom_in_button = "document.querySelector(\"[data-kestrimo-zoom-action='in']\")";
  // Shows the control (a reset at 100 % requests nothing) and tells whether
  // it is shown, in one go, so that no hide can come in between.
  const auto reveal = [&] {
    return page.evaluate("(() => { window.__kestrimoChrome.resetZoom(); return " + shown + "; })()");
  };
  const auto move_onto_zoom_in = [&] {
    const json r = page.evaluate("(() => { const r = " + zoom_in_button +
                                 ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
    page.move_to(r[0].get<double>(), r[1].get<double>());
    page.move_to(r[0].get<double>() + 1, r[1].get<double>());
  };
  // The pointer or the focus has to arrive while the control is shown; on a
  // machine slow enough for it to hide first, show it again and retry.
  const auto until_shown_and = [&](const std::function<void()>& act, const std::string& condition) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      EXPECT_EQ(reveal(), true);
      act();
      if (wait_until([&] { return page.evaluate("(" + condition + ") && " + shown) == true; }, 5s)) {
        return true;
      }
    }
    return false;
  };

  // Left alone, it goes.
  EXPECT_EQ(reveal(), true);
  EXPECT_TRUE(page.wait_for(hidden));

  // Under the pointer, it stays; once the pointer leaves, it goes.
  ASSERT_TRUE(until_shown_and(move_onto_zoom_in, zoom_in_button + ".matches(':hover')"));
  page_waits(page, 3 * kHideMs);
  EXPECT_EQ(page.evaluate(shown), true) << "hidden under the pointer";
  // Revealed again (a zoom from the menu) while the pointer rests on it, it
  // still stays.
  EXPECT_EQ(reveal(), true);
  page_waits(page, 3 * kHideMs);
  EXPECT_EQ(page.evaluate(shown), true) << "hidden under the pointer after a new reveal";
  page.move_to(300, 400);
  EXPECT_TRUE(page.wait_for(hidden));

  // With the keyboard focus on one of its buttons, it stays even after the
  // pointer has come and gone; once the focus leaves, it goes.
  ASSERT_TRUE(until_shown_and([&] { page.key("Tab"); },
                              kControl + ".contains(document.activeElement)"));
  move_onto_zoom_in();
  EXPECT_TRUE(page.wait_for(zoom_in_button + ".matches(':hover')"));
  page.move_to(300, 400);
  page_waits(page, 3 * kHideMs);
  EXPECT_EQ(page.evaluate(shown), true) << "hidden with the focus inside";
  page.key("shift+Tab");
  EXPECT_TRUE(page.wait_for("!" + kControl + ".contains(document.activeElement)"));
  EXPECT_TRUE(page.wait_for(hidden));
}

TEST_F(ZoomTest, KeyboardShortcutsNeedControlAndNeverAlt) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/zoom.html")));
  struct Case {
    const char* keys;
    int percent;
    bool page_sees_key;  // the page's own listener; a shortcut stops it
  };
  const std::vector<Case> cases = {
      {"ctrl+shift+equal", 110, false},
      {"ctrl+alt+minus", 110, true},
      {"ctrl+KP_Add", 120, false},
      {"ctrl+equal", 130, false},
      {"equal", 130, true},
      {"minus", 130, true},
      {"ctrl+minus", 120, false},
      {"ctrl+KP_Subtract", 110, false},
      {"ctrl+alt+0", 110, true},
      {"ctrl+0", 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    page.run("window.__pageKeys = [];");
    page.key(c.keys);
    EXPECT_EQ(page.evaluate("window.__kestrimoChrome.getZoomPercent()"), c.percent);
    EXPECT_EQ(page.evaluate("window.__pageKeys.filter((key) => !['Control', 'Shift', 'Alt'].includes(key)).length > 0"),
              c.page_sees_key);
  }
  page.settle();
  std::vector<Call> sent;
  for (double factor : {1.1, 1.2, 1.3, 1.2, 1.1, 1.0}) sent.push_back(zoom_call(factor));
  EXPECT_EQ(page.calls_of("shell_set_zoom"), sent);
}

TEST_F(ZoomTest, ButtonsOfTheControlZoomWhenClicked) {
  PageHarness page(kControlStaysOptions);
  ASSERT_TRUE(page.load(server.url("/zoom.html")));
  page.run("window.__kestrimoChrome.zoomIn()");
  ASSERT_TRUE(wait_until([&] { return page.zoom_level() == 1.1; }));
  page.clear_calls();
  struct Case {
    const char* action;
    double zoom;
  };
  for (const auto& c : std::vector<Case>{{"in", 1.2}, {"out", 1.1}, {"reset", 1.0}}) {
    SCOPED_TRACE(c.action);
    const std::string button = "document.querySelector(\"[data-kestrimo-zoom-action='" +
                               std::string(c.action) + "']\")";
    ASSERT_TRUE(page.wait_for("getComputedStyle(" + kControl + ").opacity === '1'"));
    const json centre = page.evaluate("(() => { const r = " + button +
                                      ".getBoundingClientRect(); return [r.left + r.width / 2, "
                                      "r.top + r.height / 2]; })()");
    page.click_at(centre[0].get<double>(), centre[1].get<double>());
    EXPECT_TRUE(wait_until([&] { return page.zoom_level() == c.zoom; }));
  }
  page.settle();
  EXPECT_EQ(page.calls_of("shell_set_zoom"),
            (std::vector<Call>{zoom_call(1.2), zoom_call(1.1), zoom_call(1.0)}));
  // A press on a button is the page's, never a window drag.
  EXPECT_EQ(page.calls_of("shell_start_dragging"), std::vector<Call>{});
  EXPECT_EQ(control_state(page)[4], false);
  EXPECT_EQ(control_state(page)[6], true);
}

TEST_F(ZoomTest, RefusedZoomIsLoggedAndCountsAsApplied) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/zoom.html")));
  page.clear_calls();
  page.refuse("shell_set_zoom", "zoom refused");
  page.run("window.__kestrimoChrome.zoomIn(); window.__kestrimoChrome.zoomIn();");
  // 110 is refused and taken as applied, so 120 follows; the page scale
  // follows too: the window-button geometry at 1.2 is 33.5, 26.5, 27.5.
  ASSERT_TRUE(wait_until([&] {
    const auto sent = page.calls_of("desktop_sync_traffic_lights");
    return !sent.empty() && sent.back() == geometry_call(33.5, 26.5, 27.5);
  }));
  EXPECT_EQ(page.calls_of("shell_set_zoom"), (std::vector<Call>{zoom_call(1.1), zoom_call(1.2)}));
  EXPECT_EQ(page.evaluate("window.__probe.consoleErrors"),
            json::parse(R"([["KESTRIMO desktop: shell_set_zoom", "zoom refused"],
                            ["KESTRIMO desktop: shell_set_zoom", "zoom refused"]])"));
  EXPECT_EQ(page.zoom_level(), 1.0);
}

}  // namespace
}  // namespace kestrimo::script_test
