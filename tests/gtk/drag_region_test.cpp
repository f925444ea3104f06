// The window shell's drag regions, driven by real pointer input (xdotool) in
// a real window under openbox: presses on marked elements ask, through the
// command bridge, to move or maximize the window, which the test's command
// handler does as the application would; interactive and unmarked elements
// ask nothing; pages the handler refuses move nothing; page scripts cannot
// reach the bridge's native side.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "display_session.h"
#include "shell_harness.h"
#include "test_server.h"

namespace kestrimo::gtk_test {
namespace {

struct Point {
  int x = 0;
  int y = 0;
};

// A page of regions. #deep covers its descendants; #shallow only itself.
// The page records the releases it receives and the HTML drags it starts
// (a link drags itself).
const char* const kRegionsPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
  body { margin: 0; }
  div, p, button, a, span { position: absolute; display: block; margin: 0; }
</style></head><body>
<div id="deep" data-kestrimo-drag-region="deep" style="left: 0; top: 0; width: 1000px; height: 400px">
  <p id="deep-text" style="left: 20px; top: 20px; width: 160px; height: 40px">text</p>
  <button id="button" style="left: 200px; top: 20px; width: 160px; height: 40px">button</button>
  <a id="link" href="#linked" style="left: 380px; top: 20px; width: 160px; height: 40px">link</a>
  <div id="editable" contenteditable style="left: 560px; top: 20px; width: 160px; height: 40px">edit</div>
  <div id="opted-out" data-kestrimo-drag-region="false" style="left: 740px; top: 20px; width: 160px; height: 40px">
    <span id="opted-out-child" style="left: 0; top: 0; width: 160px; height: 40px">no</span></div>
  <div id="shadow-host" style="left: 20px; top: 300px; width: 160px; height: 40px"></div>
</div>
<div id="shallow" data-kestrimo-drag-region style="left: 0; top: 420px; width: 1000px; height: 200px">
  <span id="shallow-child" style="left: 20px; top: 20px; width: 160px; height: 40px">child</span>
</div>
<div id="outside" style="left: 0; top: 640px; width: 1000px; height: 100px"></div>
<script>
  // A button inside a shadow root: the event's target is retargeted to the
  // host, so only the composed path shows the button.
  const root = document.getElementById("shadow-host").attachShadow({ mode: "open" });
  root.innerHTML = '<button style="width: 160px; height: 40px">shadow</button>';
  window.__pageGestures = [];
  for (const type of ["mouseup", "dragstart"]) {
    document.addEventListener(type, (e) => window.__pageGestures.push(type), true);
  }
</script>
</body></html>)";

class DragRegionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  // The application's side of the built-in command: pages that `may_drag`
  // admits move or maximize the window; every call is recorded.
  void SetUp() override {
    shell.invoke = [this](shell::Invocation call) {
      if (call.command != shell::builtin::kStartDragging) {
        probed = true;
        call.answer.reject("unknown command");
        return;
      }
      drag_requests.push_back(call.page_url);
      if (may_drag && !may_drag(call.page_url)) {
        call.answer.reject("not allowed");
        return;
      }
      auto window = call.webview->window();
      if (!window) {
        call.answer.reject(window.error());
        return;
      }
      const bool toggle = call.arguments_json.find("\"toggleMaximize\":true") != std::string::npos;
      call.answer.settle(toggle ? (*window)->toggle_maximize() : (*window)->start_dragging());
    };
  }

  // The window's position on the screen as the X server reports it.
  static Point position(GtkWindow* window) {
    const std::string shell_vars =
        command_output("xdotool getwindowgeometry --shell " + std::to_string(x_window_id(window)));
    Point point{-1, -1};
    std::sscanf(shell_vars.c_str() + shell_vars.find("X="), "X=%d", &point.x);
    std::sscanf(shell_vars.c_str() + shell_vars.find("Y="), "Y=%d", &point.y);
    return point;
  }

  // The screen point at the centre of the element that `selector` finds.
  static Point centre_of(const shell::WindowRef& window, const std::string& selector) {
    const std::string rect = evaluate(
        window->main_webview(), "(() => { const r = document.querySelector('" + selector +
                             "').getBoundingClientRect(); return [Math.round(r.left + r.width / 2), "
                             "Math.round(r.top + r.height / 2)]; })()");
    Point inside{-1, -1};
    std::sscanf(rect.c_str(), "[%d,%d]", &inside.x, &inside.y);
    Point origin;
    window_origin(native_window(window), origin.x, origin.y);
    return {origin.x + inside.x, origin.y + inside.y};
  }

  static void pointer(const std::string& xdotool_arguments) {
    command_output("xdotool " + xdotool_arguments);
    spin_for(25ms);
  }

  // Presses the primary button at `from`, moves by (dx, dy) in small steps
  // and releases.
  static void drag(Point from, int dx, int dy) {
    pointer("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y));
    pointer("mousedown 1");
    constexpr int kSteps = 30;
    for (int step = 1; step <= kSteps; ++step) {
      pointer("mousemove " + std::to_string(from.x + dx * step / kSteps) + " " +
              std::to_string(from.y + dy * step / kSteps));
    }
    pointer("mouseup 1");
  }

  // A drag that should move `window`: presses at `from`, passes the drag
  // threshold, then keeps nudging the pointer with the button held until the
  // window manager has taken the move (the page asks through the bridge, which
  // takes a while on a loaded machine, and a release before then ends the
  // gesture), then moves on to (dx, dy) from `from` and releases.
  static void drag_moving(GtkWindow* window, Point from, int dx, int dy) {
    const Point start = position(window);
    pointer("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y));
    pointer("mousedown 1");
    constexpr int kLead = 10;
    int nudge = 0;
    (void)wait_until([&] {
      pointer("mousemove " + std::to_string(from.x + kLead + (++nudge % 2)) + " " +
              std::to_string(from.y + kLead));
      const Point now = position(window);
      return now.x != start.x || now.y != start.y;
    }, 30s);
    constexpr int kSteps = 30;
    for (int step = 1; step <= kSteps; ++step) {
      pointer("mousemove " + std::to_string(from.x + kLead + (dx - kLead) * step / kSteps) + " " +
              std::to_string(from.y + kLead + (dy - kLead) * step / kSteps));
    }
    pointer("mouseup 1");
  }

  // Waits until the window stands (dx, dy) from `start`, give or take the
  // few pixels the pointer travels before a press counts as a drag.
  static bool moved_by(GtkWindow* window, Point start, int dx, int dy) {
    Point now;
    const bool moved = wait_until([&] {
      now = position(window);
      return std::abs(now.x - start.x - dx) <= 12 && std::abs(now.y - start.y - dy) <= 12;
    }, 20s);
    if (!moved) {
      ADD_FAILURE() << "the window went from " << start.x << "," << start.y << " to " << now.x << ","
                    << now.y << ", not by " << dx << "," << dy;
    }
    return moved;
  }

  // The press stayed with the page (it saw the release, or started an HTML
  // drag of its own; a window move hands the pointer and the release to the
  // window manager), and the window stayed where it was.
  static void expect_not_moved(const shell::WindowRef& window, Point start, const std::string& what) {
    EXPECT_TRUE(wait_until([&] {
      return evaluate(window->main_webview(), "window.__pageGestures.length > 0") == "true";
    }, 20s)) << "the page never saw the press end on " << what;
    spin_for(300ms);
    const Point now = position(native_window(window));
    EXPECT_EQ(now.x, start.x) << "the window moved on " << what;
    EXPECT_EQ(now.y, start.y) << "the window moved on " << what;
  }

  static bool maximized(GtkWindow* window) {
    return command_output("xprop -id " + std::to_string(x_window_id(window)) + " _NET_WM_STATE")
               .find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  }

  ShellRun shell;
  std::function<bool(const std::string& page_url)> may_drag;
  std::vector<std::string> drag_requests;
  bool probed = false;
};

TEST_F(DragRegionTest, DraggingTheStartupPageHeadingOrStatusLineMovesTheWindow) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    GtkWindow* native = native_window(window);
    struct Case {
      const char* selector;
      int dx;
      int dy;
    };
    for (const Case& c : {Case{"h1", 150, 90}, Case{"#status", -120, -60}}) {
      const Point start = position(native);
      drag_moving(native, centre_of(window, c.selector), c.dx, c.dy);
      EXPECT_TRUE(moved_by(native, start, c.dx, c.dy)) << "dragging " << c.selector;
    }
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(DragRegionTest, DoubleClickOnADragRegionTogglesMaximize) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    GtkWindow* native = native_window(window);
    ASSERT_FALSE(maximized(native));
    // Gestures further apart than the double-click time, so each starts a
    // new click count (a third and fourth press would count on).
    gint double_click_ms = 0;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &double_click_ms, nullptr);
    const auto pause = std::chrono::milliseconds(double_click_ms + 200);
    for (bool expected : {true, false}) {
      const Point heading = centre_of(window, "h1");
      pointer("mousemove " + std::to_string(heading.x) + " " + std::to_string(heading.y));
      pointer("click --repeat 2 --delay 80 1");
      EXPECT_TRUE(wait_until([&] { return maximized(native) == expected; }, 20s))
          << (expected ? "not maximized" : "not restored");
      spin_for(pause);
    }
    // A single click is no gesture.
    const Point start = position(native);
    const Point heading = centre_of(window, "h1");
    pointer("mousemove " + std::to_string(heading.x) + " " + std::to_string(heading.y));
    pointer("click 1");
    spin_for(500ms);
    EXPECT_FALSE(maximized(native));
    const Point now = position(native);
    EXPECT_EQ(now.x, start.x);
    EXPECT_EQ(now.y, start.y);
  });
  ASSERT_TRUE(status) << status.error();
}

struct RegionCase {
  const char* name;
  const char* selector;
  bool drags;
};

class DragRegionRuleTest : public DragRegionTest, public testing::WithParamInterface<RegionCase> {};

TEST_P(DragRegionRuleTest, PressOnTheElementDragsOnlyInsideARegion) {
  const RegionCase& c = GetParam();
  TestServer server(std::map<std::string, std::string>{{"/regions.html", kRegionsPage}});
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(load(shell, window->main_webview(), server.url("/regions.html")));
    ASSERT_TRUE(show_and_wait(window));
    GtkWindow* native = native_window(window);
    const Point start = position(native);
    const Point at = centre_of(window, c.selector);
    if (c.drags) {
      drag_moving(native, at, 140, 70);
      EXPECT_TRUE(moved_by(native, start, 140, 70));
    } else {
      drag(at, 140, 70);
      expect_not_moved(window, start, c.selector);
    }
  });
  ASSERT_TRUE(status) << status.error();
}

INSTANTIATE_TEST_SUITE_P(
    Regions, DragRegionRuleTest,
    testing::Values(RegionCase{"DeepRegionItself", "#deep", true},
                    RegionCase{"DescendantOfDeepRegion", "#deep-text", true},
                    RegionCase{"ButtonInDeepRegion", "#button", false},
                    RegionCase{"LinkInDeepRegion", "#link", false},
                    RegionCase{"EditableInDeepRegion", "#editable", false},
                    RegionCase{"ButtonInShadowRootInDeepRegion", "#shadow-host", false},
                    RegionCase{"OptedOutInsideDeepRegion", "#opted-out-child", false},
                    RegionCase{"ShallowRegionItself", "#shallow", true},
                    RegionCase{"ChildOfShallowRegion", "#shallow-child", false},
                    RegionCase{"OutsideAnyRegion", "#outside", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DragRegionTest, PagesTheApplicationRefusesDoNotMoveTheWindow) {
  TestServer server(std::map<std::string, std::string>{{"/regions.html", kRegionsPage}});
  const std::string covered = server.url("/regions.html");
  std::string refused = covered;
  refused.replace(refused.find("127.0.0.1"), 9, "localhost");
  may_drag = [&](const std::string& page_url) { return page_url == covered; };
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    GtkWindow* native = native_window(window);
    // The same page and press, from an address the application refuses: the
    // region asks, with the page's address, and nothing moves.
    ASSERT_TRUE(load(shell, window->main_webview(), refused));
    Point start = position(native);
    drag(centre_of(window, "#deep"), 140, 70);
    expect_not_moved(window, start, refused);
    EXPECT_THAT(drag_requests, testing::Contains(refused));

    ASSERT_TRUE(load(shell, window->main_webview(), covered));
    start = position(native);
    drag_moving(native, centre_of(window, "#deep"), 140, 70);
    EXPECT_TRUE(moved_by(native, start, 140, 70));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(DragRegionTest, PageScriptsCannotReachTheHandlerOrTheScript) {
  TestServer server(std::map<std::string, std::string>{{"/regions.html", kRegionsPage}});
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(load(shell, window->main_webview(), server.url("/regions.html")));
    ASSERT_TRUE(show_and_wait(window));
    auto view = window->main_webview();
    EXPECT_EQ(evaluate(view, "[typeof window.webkit, typeof window.__kestrimoBridgePost]"),
              R"(["undefined","undefined"])");
    // Synthetic presses and moves on a region are not the user's.
    const Point start = position(native_window(window));
    ASSERT_EQ(evaluate(view, "(() => { const deep = document.getElementById('deep');"
                             "const at = { bubbles: true, button: 0, buttons: 1, screenX: 10, screenY: 10 };"
                             "deep.dispatchEvent(new MouseEvent('mousedown', at));"
                             "deep.dispatchEvent(new MouseEvent('mousemove', { ...at, screenX: 90 }));"
                             "deep.dispatchEvent(new MouseEvent('mousedown', { ...at, detail: 2 }));"
                             "return true; })()"),
              "true");
    // A call of the page's own travels the same way as a drag request would
    // have, after it: once it is answered, any request would have arrived.
    probed = false;
    ASSERT_EQ(evaluate(view, "(__kestrimoIpc.invoke('probe', {}).catch(() => {}), true)"), "true");
    ASSERT_TRUE(wait_until([&] { return probed; }));
    EXPECT_TRUE(drag_requests.empty()) << "a synthetic press asked to drag";
    const Point now = position(native_window(window));
    EXPECT_EQ(now.x, start.x);
    EXPECT_EQ(now.y, start.y);
    EXPECT_FALSE(maximized(native_window(window)));
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
