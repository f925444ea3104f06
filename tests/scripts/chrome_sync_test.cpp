// What the product page tells the shell without being pressed: the window
// buttons' geometry (on request only, snapped, never the same twice, again
// after full screen), the window mode from `refresh`, the sidebar theme, the
// document flags, and the bridge objects. Also: the chrome script installs
// itself once per document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_server.h"
#include "page_harness.h"

namespace kestrimo::script_test {
namespace {

// No anchors and no theme attribute, so this page gets the fallback geometry 28, 22, 23 and a
// light sidebar.
const std::string kPlainPage = R"(<!doctype html>
<html><head><meta charset="utf-8"></head>
<body style="margin: 0; height: 100vh"><p>page</p></body></html>)";

// A page whose window-button anchors are given by `anchors`, with `body_style`.
std::string anchor_page(const std::string& anchors, const std::string& body_style = "") {
  // `body_style` is appended inside the body's style attribute after the height, so "zoom: 1.25"
  // applies to the body. The anchors are inserted as raw markup.
  return R"(<!doctype html><html><head><meta charset="utf-8"></head>
<body style="margin: 0; height: 100vh; )" + body_style + R"(">)" + anchors + "</body></html>";
}

// The x anchor spans 60 to 73, so its centre is 60 + 13 / 2 = 66.5. The y anchor spans 8 to 35, so
// its centre is 8 + 27 / 2 = 21.5. These become the first two geometry values.
const std::string kAnchors =
    R"(<div data-native-traffic-light-x-anchor style="position: absolute; left: 60px; top: 0; width: 13px; height: 4px"></div>
<div data-native-traffic-light-y-anchor style="position: absolute; left: 0; top: 8px; width: 4px; height: 27px"></div>)";

class ChromeSyncTest : public testing::Test {
 protected:
  ChromeSyncTest() { server.page("/plain.html", kPlainPage); }

  // Builds a JS expression that is true once the zoom anchor's compensation property equals
  // `String(1 / factor)`. The page's JavaScript computes the quotient, so for "1.1" the expected
  // text matches the page's own number formatting exactly.
  static std::string compensation_is(const std::string& factor) {
    return "document.querySelector('[data-kestrimo-zoom-anchor]').style.getPropertyValue("
           "'--kestrimo-zoom-compensation') === String(1 / " + factor + ")";
  }

  FixtureServer server;
};

// Hidden anchors and zero-sized anchors both fall back to 28, 22, 23. At density 1.25 the first
// two values scale (28 × 1.25 = 35, 22 × 1.25 = 27.5) but the third stays 23.
TEST_F(ChromeSyncTest, FirstGeometryComesFromTheAnchorsOrTheFallbacks) {
  struct Case {
    const char* name;
    std::string page;
    Call expected;
  };
  const std::vector<Case> cases = {
      {"no anchors", anchor_page(""), geometry_call(28, 22, 23)},
      {"anchors: centres of their boxes", anchor_page(kAnchors), geometry_call(66.5, 21.5, 23)},
      {"hidden anchors", anchor_page(R"(<div style="display: none">)" + kAnchors + "</div>"),
       geometry_call(28, 22, 23)},
      {"anchors without width or height",
       anchor_page(R"(<div data-native-traffic-light-x-anchor style="position: absolute; left: 60px; width: 0; height: 10px"></div>
                      <div data-native-traffic-light-y-anchor style="position: absolute; top: 60px; width: 10px; height: 0"></div>)"),
       geometry_call(28, 22, 23)},
      {"no anchors at density 1.25", anchor_page("", "zoom: 1.25"), geometry_call(35, 27.5, 23)},
  };
  // One harness for all cases. Each case has its own path, and calls are cleared before each load,
  // so only that document's geometry is compared.
  PageHarness page;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string path = "/anchors-" + std::to_string(i) + ".html";
    server.page(path, cases[i].page);
    page.clear_calls();
    ASSERT_TRUE(page.load(server.url(path)));
    page.settle();
    // Exactly one geometry call per load.
    EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights"), std::vector<Call>{cases[i].expected});
  }
}

// Unlike density, the page scale also scales the third value: 23 becomes 25.5. The page scale
// changes only once the shell has answered `shell_set_zoom`.
TEST_F(ChromeSyncTest, GeometryFollowsTheAcceptedPageScaleSnappedToHalfPoints) {
  struct Case {
    const char* name;
    std::string page;
    Call at_100;
    Call at_110;
  };
  // At 110 %: 28 × 1.1 = 30.8 → 31, 22 × 1.1 = 24.2 → 24, 23 × 1.1 = 25.3
  // → 25.5; 66.5 × 1.1 = 73.15 → 73, 21.5 × 1.1 = 23.65 → 23.5.
  const std::vector<Case> cases = {
      {"no anchors", anchor_page(""), geometry_call(28, 22, 23), geometry_call(31, 24, 25.5)},
      {"anchors", anchor_page(kAnchors), geometry_call(66.5, 21.5, 23),
       geometry_call(73, 23.5, 25.5)},
  };
  PageHarness page;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string path = "/scaled-" + std::to_string(i) + ".html";
    server.page(path, cases[i].page);
    ASSERT_TRUE(page.load(server.url(path)));
    page.run("sessionStorage.setItem('kestrimo.desktop.zoom.v1', '110')");
    // Resets the WebKitGTK view to zoom 1.0, so the reload starts at scale 1 whatever the previous
    // case left.
    webkit_web_view_set_zoom_level(page.view(), 1.0);
    page.clear_calls();
    // The page asks the shell for the stored zoom at start; until the shell
    // has answered, the page scale stays 1.
    page.hold("shell_set_zoom");
    ASSERT_TRUE(page.reload());
    ASSERT_TRUE(page.wait_for_calls("shell_set_zoom", 1));
    page.settle();
    // While `shell_set_zoom` is held, the geometry is still the one at scale 1.
    EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights"), std::vector<Call>{cases[i].at_100});
    ASSERT_TRUE(page.release("shell_set_zoom", true));
    // Releasing the zoom produces a second geometry call, at 110 %.
    ASSERT_TRUE(page.wait_for_calls("desktop_sync_traffic_lights", 2));
    EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights"),
              (std::vector<Call>{cases[i].at_100, cases[i].at_110}));
    // Clears the stored zoom so that it does not carry into the next case on the same origin.
    page.run("sessionStorage.clear()");
  }
}

// The page sends geometry only when it differs from what was last sent. The resize hold makes the
// zoom step's geometry request get dropped, so the zoom-out measures the last sent values again.
TEST_F(ChromeSyncTest, TheSameGeometryIsSentOnce) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/plain.html")));
  ASSERT_EQ(page.calls_of("desktop_sync_traffic_lights"), std::vector<Call>{geometry_call(28, 22, 23)});
  page.clear_calls();

  // A zoom accepted during a resize drops its geometry request, so the
  // next request measures 28, 22, 23 again: the same as sent last.
  page.hold("desktop_begin_resize");
  page.click_at(3, 300);
  ASSERT_TRUE(page.wait_for_calls("desktop_begin_resize", 1));
  page.run("window.__kestrimoChrome.zoomIn()");
  ASSERT_TRUE(page.wait_for(compensation_is("1.1")));
  // A frame passes after each zoom, so an empty result means no geometry was sent, not that none
  // had been measured yet.
  page.next_frame();
  ASSERT_TRUE(page.release("desktop_begin_resize", true));
  page.run("window.__kestrimoChrome.zoomOut()");
  ASSERT_TRUE(page.wait_for(compensation_is("1")));
  page.next_frame();
  page.settle();
  // The zoom-in during the resize and the zoom-out after it sent nothing.
  EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights"), std::vector<Call>{});

  // A different geometry is sent.
  page.run("window.__kestrimoChrome.zoomIn()");
  ASSERT_TRUE(page.wait_for_calls("desktop_sync_traffic_lights", 1));
  // 31, 24, 25.5 is the 110 % geometry, which differs from the last sent, so it goes out.
  EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights"), std::vector<Call>{geometry_call(31, 24, 25.5)});
}

// `refresh(can_resize, fullscreen)`: with `refresh_after_load` off, the full-screen flag stays
// absent until the first refresh.
TEST_F(ChromeSyncTest, RefreshCarriesTheWindowModeAndLeavingFullScreenResendsTheGeometry) {
  PageHarness::Options options;
  options.refresh_after_load = false;
  PageHarness page(options);
  ASSERT_TRUE(page.load(server.url("/plain.html")));
  const std::string flag = "(document.documentElement.dataset.pvkNativeFullscreen ?? 'absent')";
  EXPECT_EQ(page.evaluate(flag), "absent");
  ASSERT_EQ(page.calls_of("desktop_sync_traffic_lights"), std::vector<Call>{geometry_call(28, 22, 23)});

  page.refresh(true, false);
  EXPECT_TRUE(page.wait_for(flag + " === 'false'"));

  // Full screen: no edge resizing, no geometry, whatever the zoom does.
  page.refresh(false, true);
  EXPECT_TRUE(page.wait_for(flag + " === 'true'"));
  page.run("window.__kestrimoChrome.zoomIn()");
  ASSERT_TRUE(page.wait_for(compensation_is("1.1")));
  page.next_frame();
  page.run("window.__kestrimoChrome.zoomOut()");
  ASSERT_TRUE(page.wait_for(compensation_is("1")));
  page.next_frame();
  page.click_at(3, 300);
  page.settle();
  // Still only the call from the load. In full screen, zooming sent no geometry and the left-edge
  // press sent no resize.
  EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights").size(), 1u);
  EXPECT_EQ(page.calls_of("desktop_begin_resize"), std::vector<Call>{});

  // Back from full screen: the unchanged geometry is sent again, once.
  page.refresh(true, false);
  EXPECT_TRUE(page.wait_for(flag + " === 'false'"));
  // Leaving full screen resends the unchanged geometry.
  ASSERT_TRUE(page.wait_for_calls("desktop_sync_traffic_lights", 2));
  EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights").back(), geometry_call(28, 22, 23));
  page.refresh(true, false);
  page.next_frame();
  page.settle();
  // A second refresh in the same mode does not send it again.
  EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights").size(), 2u);
  page.click_at(3, 300);
  ASSERT_TRUE(page.wait_for_calls("desktop_begin_resize", 1));
  EXPECT_EQ(page.calls_of("desktop_begin_resize"), std::vector<Call>{resize_call("West")});
}

// The appearance is sent when the theme attribute's presence changes, judged between runs.
// Toggling twice within one `run`, changing the value, or changing another attribute sends
// nothing.
TEST_F(ChromeSyncTest, SidebarAppearanceIsSentOncePerChangeOfTheThemeAttribute) {
  server.page("/dark.html", R"(<!doctype html><html><body data-qv-dark-theme><p>dark</p></body></html>)");
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/dark.html")));
  page.settle();
  EXPECT_EQ(page.calls_of("desktop_set_sidebar_appearance"), std::vector<Call>{appearance_call(true)});

  page.clear_calls();
  ASSERT_TRUE(page.load(server.url("/plain.html")));
  page.settle();
  EXPECT_EQ(page.calls_of("desktop_set_sidebar_appearance"), std::vector<Call>{appearance_call(false)});

  struct Step {
    const char* name;
    const char* script;
    std::vector<Call> sent;
  };
  // Each step's script is appended to "document.body.", so its first statement applies to the
  // body. Second statements name document.body themselves.
  const std::string body = "document.body.";
  for (const auto& step : std::vector<Step>{
           {"switched on", "setAttribute('data-qv-dark-theme', '')", {appearance_call(true)}},
           {"off and on again in one batch",
            "removeAttribute('data-qv-dark-theme'); document.body.setAttribute('data-qv-dark-theme', '')",
            {}},
           {"a new value while present", "setAttribute('data-qv-dark-theme', 'night')", {}},
           {"another attribute", "setAttribute('class', 'busy')", {}},
           {"switched off", "removeAttribute('data-qv-dark-theme')", {appearance_call(false)}},
           {"on and off again in one batch",
            "setAttribute('data-qv-dark-theme', ''); document.body.removeAttribute('data-qv-dark-theme')",
            {}},
       }) {
    SCOPED_TRACE(step.name);
    page.clear_calls();
    page.run(body + step.script);
    page.settle();
    EXPECT_EQ(page.calls_of("desktop_set_sidebar_appearance"), step.sent);
  }
}

// After the script is evaluated a second time there is still one zoom anchor, one zoom style, one
// appearance call and one geometry call. A press and a zoom key each act once: a single drag, and
// one step to 110 %.
TEST_F(ChromeSyncTest, EvaluatingTheChromeScriptTwiceInstallsItOnce) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/plain.html")));
  page.evaluate_chrome_script_again();
  page.next_frame();
  page.settle();
  EXPECT_EQ(page.evaluate("[document.querySelectorAll('[data-kestrimo-zoom-anchor]').length, "
                          "document.querySelectorAll('[data-kestrimo-zoom-style]').length]"),
            json::parse("[1, 1]"));
  EXPECT_EQ(page.calls_of("desktop_set_sidebar_appearance").size(), 1u);
  EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights").size(), 1u);

  page.clear_calls();
  page.click_at(300, 20);
  page.key("ctrl+equal");
  page.settle();
  EXPECT_EQ(page.calls_of("shell_start_dragging"), std::vector<Call>{drag_call()});
  EXPECT_EQ(page.calls_of("shell_set_zoom"), std::vector<Call>{zoom_call(1.1)});
  EXPECT_EQ(page.evaluate("window.__kestrimoChrome.getZoomPercent()"), 110);
}

// `__flagsWhileParsing` is a snapshot taken by a head script, before the load handler deletes the
// flags.
TEST_F(ChromeSyncTest, DocumentFlagsMarkEveryDocumentAndTheChromeOnlyProductPages) {
  // The page takes the flags away once it has loaded; only a product page
  // gets them back, from the marker statement evaluated after the load.
  const std::string page_text = R"(<!doctype html><html><head><script>
      window.__flagsWhileParsing = JSON.stringify(document.documentElement.dataset);
      window.addEventListener("load", () => {
        delete document.documentElement.dataset.pvkNativeTitlebar;
        delete document.documentElement.dataset.pvkNativeGlass;
      });
    </script></head><body><p>flags</p></body></html>)";
  server.page("/flags.html", page_text);
  const std::string flags = "JSON.parse(window.__flagsWhileParsing)";
  const std::string now =
      "[document.documentElement.dataset.pvkNativeTitlebar ?? null, "
      "document.documentElement.dataset.pvkNativeGlass ?? null]";
  const json both = json::parse(R"({"pvkNativeTitlebar": "true", "pvkNativeGlass": "true"})");

  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/flags.html")));
  EXPECT_EQ(page.evaluate(flags), both);
  EXPECT_EQ(page.evaluate(now), json::parse(R"(["true", "true"])"));

  // Not a product URL (a loopback host given by name): flags from the
  // marker script only, and no chrome.
  page.clear_calls();
  // Same server and page; only the host name differs, which makes it a different origin.
  ASSERT_TRUE(page.load(server.localhost_url("/flags.html")));
  page.settle();
  EXPECT_EQ(page.evaluate(flags), both);
  EXPECT_EQ(page.evaluate(now), json::parse("[null, null]"));
  EXPECT_EQ(page.evaluate("[typeof window.__kestrimoChrome, typeof window.__kestrimoBrowser, "
                          "document.querySelector('[data-kestrimo-zoom-anchor]')]"),
            json::parse(R"(["undefined", "undefined", null])"));
  // No calls of any kind: no appearance, no geometry.
  EXPECT_EQ(page.calls(), std::vector<Call>{});
}

// The page assigns its own strings to both bridge names before the chrome loads. The test then
// uses them as objects, so the chrome's objects replace the page's values.
TEST_F(ChromeSyncTest, BridgeObjectsCallTheirCommandsAndPassRefusalsOn) {
  server.page("/bridge.html", R"(<!doctype html><html><head><script>
      window.__kestrimoBrowser = "the page's own";
      window.__kestrimoExternal = "the page's own";
      window.__outcomes = [];
      window.settle = (promise) => promise.then(
        (value) => window.__outcomes.push({ resolved: value }),
        (error) => window.__outcomes.push({ rejected: error }));
    </script></head><body></body></html>)");
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/bridge.html")));
  page.clear_calls();

  // `settle` records each promise's outcome in `__outcomes`, so the wait below ends once both
  // calls have been answered.
  page.run(R"(settle(window.__kestrimoBrowser.invoke({ action: "navigate", label: "web", url: "https://example.com/" }));
              settle(window.__kestrimoExternal.open("https://accounts.feishu.cn/open-apis/authen/v1/index"));)");
  EXPECT_TRUE(page.wait_for("window.__outcomes.length === 2"));
  // `invoke` passes its argument under "request"; `open` passes the URL under "url".
  EXPECT_EQ(page.calls(),
            (std::vector<Call>{
                {"desktop_browser",
                 json::parse(R"({"request": {"action": "navigate", "label": "web", "url": "https://example.com/"}})")},
                {"desktop_open_external",
                 json::parse(R"({"url": "https://accounts.feishu.cn/open-apis/authen/v1/index"})")}}));
  // Accepted calls resolve with null.
  EXPECT_EQ(page.evaluate("window.__outcomes"), json::parse(R"([{"resolved": null}, {"resolved": null}])"));

  page.refuse("desktop_browser", "invalid argument `request` for command `desktop_browser`: missing field `label`");
  page.refuse("desktop_open_external", "External links require the main product webview");
  page.run(R"(window.__outcomes = [];
              settle(window.__kestrimoBrowser.invoke({ action: "close", label: "web" }));
              settle(window.__kestrimoExternal.open("https://example.com/"));)");
  EXPECT_TRUE(page.wait_for("window.__outcomes.length === 2"));
  // Refusals reject with the shell's message as a plain string, unchanged.
  EXPECT_EQ(page.evaluate("window.__outcomes"),
            json::parse(R"([{"rejected": "invalid argument `request` for command `desktop_browser`: missing field `label`"},
                            {"rejected": "External links require the main product webview"}])"));
  // Refusals reach the caller and nothing else: the chrome's logging
  // wrapper is not in the way.
  EXPECT_EQ(page.evaluate("window.__probe.consoleErrors"), json::array());
}

}  // namespace
}  // namespace kestrimo::script_test
