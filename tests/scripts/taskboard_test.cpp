// The reference runtime's product page (runtime/taskboard) with the page
// scripts: its anchors place the window buttons, its theme switch sets the
// sidebar appearance, and its activity panel, a frame of the same runtime,
// passes window gestures on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_server.h"
#include "page_harness.h"

namespace kestrimo::script_test {
namespace {

// Streams the whole file buffer into a string, opened in binary mode so bytes arrive with no
// line-ending translation.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Serves every file of the taskboard folder, as the runtime does.
void serve_taskboard(FixtureServer& server) {
  // Only these extensions are served, each with its content type; a file with any other extension
  // in the folder gets no route.
  const std::vector<std::pair<std::string, std::string>> types = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"}};
  // Each file is compared with every extension, but since the three differ it is registered at
  // most once, under "/" plus its file name.
  for (const auto& entry : std::filesystem::directory_iterator(KESTRIMO_TASKBOARD_DIR)) {
    for (const auto& [extension, type] : types) {
      if (entry.path().extension() == extension) {
        server.file("/" + entry.path().filename().string(), read_file(entry.path()), type);
      }
    }
  }
  // The root path also returns index.html, so server.url("/") opens the product page.
  server.file("/", read_file(std::filesystem::path(KESTRIMO_TASKBOARD_DIR) / "index.html"),
              "text/html; charset=utf-8");
}

class TaskboardTest : public testing::Test {
 protected:
  // The routes exist before any test body runs, so each test can load the page at once.
  TaskboardTest() { serve_taskboard(server); }

  // The centre of the element `selector` finds in the top document.
  static json centre(PageHarness& page, const std::string& selector) {
    // The selector is pasted inside double quotes in the script, so it must not contain a double
    // quote; the result is [x, y] in CSS pixels of the top viewport.
    return page.evaluate("(() => { const r = document.querySelector(\"" + selector +
                         "\").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
  }

  FixtureServer server;
};

TEST_F(TaskboardTest, AnchorsPlaceTheWindowButtonsLevelWithTheTitle) {
  PageHarness::Options options;
  options.width = 1280;
  options.height = 800;
  PageHarness page(options);
  ASSERT_TRUE(page.load(server.url("/")));
  const json title = centre(page, "[data-native-traffic-light-y-anchor]");
  // Rounds to the nearest half, for example 22.3 becomes 44.6, then 45, then 22.5; the exact
  // comparison below therefore expects the sync to report y in half-point steps.
  const double title_centre = std::round(title[1].get<double>() * 2) / 2;
  // Exactly one geometry sync arrives during the load, with x 20 and spacing 23 beside the title's
  // centre.
  EXPECT_EQ(page.calls_of("desktop_sync_traffic_lights"),
            std::vector<Call>{geometry_call(20, title_centre, 23)});
  EXPECT_NEAR(title_centre, 22, 1) << "the title sits in the middle of the header band";
  EXPECT_EQ(page.calls_of("desktop_set_sidebar_appearance"), std::vector<Call>{appearance_call(false)});
  // The rail has no background of its own: the sidebar material shows.
  EXPECT_EQ(page.evaluate("[getComputedStyle(document.querySelector('.rail')).backgroundColor, "
                          "getComputedStyle(document.body).backgroundColor]"),
            json::parse(R"json(["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"])json"));
}

TEST_F(TaskboardTest, ThemeSwitchTurnsTheSidebarAndTheActivityPanelDark) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/")));
  // Cleared after the load's own light appearance call, so the first click must bring the count to
  // 1 (dark) and the second to 2 (light).
  page.clear_calls();
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "to dark" : "to light");
    const json at = centre(page, "[data-theme-switch]");
    page.click_at(at[0].get<double>(), at[1].get<double>());
    ASSERT_TRUE(page.wait_for_calls("desktop_set_sidebar_appearance", dark ? 1 : 2));
    EXPECT_EQ(page.calls_of("desktop_set_sidebar_appearance").back(), appearance_call(dark));
    json report;
    // The frame's theme follows asynchronously, so the report is polled, and the last one is
    // printed if the wait times out.
    EXPECT_TRUE(wait_until([&] {
      report = page.frame_report("[data-activity-frame]");
      return report.is_object() && report["darkTheme"] == dark;
    })) << report.dump();
  }
  // A press on the switch is the page's, not a window drag.
  EXPECT_EQ(page.calls_of("shell_start_dragging"), std::vector<Call>{});
}

TEST_F(TaskboardTest, ActivityPanelPassesWindowGesturesOn) {
  PageHarness page;
  ASSERT_TRUE(page.load(server.url("/")));
  json report;
  // The frame reports a context only after a context message has reached it, which is what makes
  // the checks below meaningful.
  ASSERT_TRUE(wait_until([&] {
    report = page.frame_report("[data-activity-frame]");
    return report.is_object() && report["context"].is_object();
  }));
  EXPECT_EQ(report["origin"], server.origin());
  EXPECT_EQ(report["context"]["top"], 0);

  const json box = page.evaluate(
      "(() => { const r = document.querySelector('[data-activity-frame]').getBoundingClientRect(); "
      "return [r.left, r.right]; })()");
  const double left = box[0].get<double>();
  const double right = box[1].get<double>();
  // The panel ends at the right edge of the default 1000-point window, so right - 2 lies inside
  // the window's resize edge.
  ASSERT_EQ(right, 1000);
  struct Case {
    const char* name;
    double x;
    double y;
    std::vector<Call> expected;
  };
  for (const auto& c : std::vector<Case>{
           {"the panel's title", left + 40, 22, {drag_call()}},
           {"the panel's link", right - 28, 22, {}},
           {"the window's right edge in the panel", right - 2, 300, {resize_call("East")}},
           {"the window's top-right corner", right - 2, 2, {resize_call("NorthEast")}},
           {"the panel's list", left + 100, 300, {}},
       }) {
    SCOPED_TRACE(c.name);
    // Clearing, clicking and then settling leaves in calls() exactly what this one click sent,
    // including any call that arrives late.
    page.clear_calls();
    page.click_at(c.x, c.y);
    page.settle();
    EXPECT_EQ(page.calls(), c.expected);
  }
}

}  // namespace
}  // namespace kestrimo::script_test
