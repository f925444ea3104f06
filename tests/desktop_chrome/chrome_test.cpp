// The gate every window-chrome command passes, the window-mode report after
// a product page load, and the application menu.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "desktop_chrome/app_menu.h"
#include "desktop_chrome/gate.h"
#include "desktop_chrome/window_mode.h"
#include "shell/embedded.h"
#include "shell/memory/memory_shell.h"

namespace kestrimo::desktop_chrome {
namespace {

using shell::memory::MemoryApp;

// The text authorize returns when it refuses a webview.
constexpr const char* kRestricted = "desktop controls are restricted to the main product window";

// "ok" or the refusal.
std::string outcome(const Status& status) { return status ? "ok" : status.error(); }

// label picks the webview that asks, and page is the URL both webviews load. PrintTo prints only
// the case name in failure messages.
struct GateCase {
  const char* name;
  const char* label;
  std::string page;
  std::string outcome;
  friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
};

class Gate : public testing::TestWithParam<GateCase> {};

// Builds a main window on the case's page, adds browser-docs on the same page, and authorizes
// whichever webview the label names.
TEST_P(Gate, AdmitsOnlyTheMainWebviewOnAProductPage) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("main", GetParam().page));
  shell::WebviewOptions browser_view;
  browser_view.label = "browser-docs";
  browser_view.url = GetParam().page;
  ASSERT_TRUE(app->window("main")->add_child_webview(browser_view, {0, 0}, {10, 10}));
  EXPECT_EQ(outcome(authorize(*app->webview(GetParam().label))), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Gate,
    testing::Values(GateCase{"ProductPage", "main", "http://127.0.0.1:5173/", "ok"},
                    GateCase{"StartupPage", "main", shell::embedded_url("index.html"), "ok"},
                    GateCase{"Https", "main", "https://127.0.0.1:5173/", kRestricted},
                    GateCase{"Localhost", "main", "http://localhost:5173/", kRestricted},
                    GateCase{"Ipv6Loopback", "main", "http://[::1]:5173/", kRestricted},
                    GateCase{"BrowserViewOnAProductPage", "browser-docs", "http://127.0.0.1:5173/",
                             kRestricted}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gate, AnUnreadableUrlGivesTheShellsText) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("main", "http://127.0.0.1:5173/"));
  // When the URL cannot be read, authorize returns the shell's error text instead of kRestricted.
  app->memory_webview("main")->errors["url"] = "the webview has been closed";
  EXPECT_EQ(outcome(authorize(*app->webview("main"))), "the webview has been closed");
}

TEST(Refresh, TellsThePageWhetherItsEdgesResizeTheWindow) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("main", "http://127.0.0.1:5173/"));
  auto window = app->memory_window("main");
  auto& scripts = window->memory_main_webview()->evaluated_scripts;

  // In these cases the first argument is true only for a resizable window that is not full screen,
  // and the second matches the full-screen state: (true, false), then (false, true), then (false,
  // false).
  refresh(*window->main_webview());
  window->fullscreen = true;
  refresh(*window->main_webview());
  window->fullscreen = false;
  window->resizable = false;
  refresh(*window->main_webview());
  EXPECT_EQ(scripts, (std::vector<std::string>{"window.__kestrimoChrome?.refresh(true, false);",
                                               "window.__kestrimoChrome?.refresh(false, true);",
                                               "window.__kestrimoChrome?.refresh(false, false);"}));

  // A window whose mode cannot be read tells the page nothing.
  window->errors["is_fullscreen"] = "no display";
  // A failed mode read evaluates no script, so the count stays at 3.
  refresh(*window->main_webview());
  EXPECT_EQ(scripts.size(), 3u);
}

TEST(Refresh, OnlyTheMainWebviewIsTold) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("other", "http://127.0.0.1:5173/"));
  // The only webview here belongs to a window labelled "other", and refresh leaves it untouched.
  refresh(*app->webview("other"));
  EXPECT_TRUE(app->memory_webview("other")->evaluated_scripts.empty());
}

TEST(AppMenu, IsTheStandardMenuBarTitledWithTheProductName) {
  auto menu = app_menu(std::make_shared<MemoryApp>());
  ASSERT_TRUE(menu);
  ASSERT_FALSE(menu->items.empty());
  // The first top-level item is the application submenu, titled with the product name.
  const shell::MenuItem& application = menu->items.front();
  EXPECT_EQ(application.label, "KESTRIMO");
  bool has_quit = false;
  for (const auto& item : application.children) {
    // Each Quit item overwrites has_quit, so the last Quit found decides the result.
    if (item.standard == shell::StandardItem::Quit) has_quit = item.accelerator == "CmdOrCtrl+Q";
  }
  EXPECT_TRUE(has_quit);
}

// What a menu's items read as, for comparing whole submenus: "id|label|accel"
// for items with ids, "-" for separators, "<label>" for standard items.
std::vector<std::string> shape(const std::vector<shell::MenuItem>& items) {
  // Separators are checked first, then items with an id; anything else is shown by its label in
  // angle brackets.
  std::vector<std::string> lines;
  for (const auto& item : items) {
    if (item.kind == shell::MenuItem::Kind::Separator) {
      lines.push_back("-");
    } else if (!item.id.empty()) {
      lines.push_back(item.id + "|" + item.label + "|" + item.accelerator);
    } else {
      lines.push_back("<" + item.label + ">");
    }
  }
  return lines;
}

// Returns the first submenu with this title. An action item with the same label is skipped, and
// nullptr means there is none.
const shell::MenuItem* submenu_titled(const shell::Menu& menu, std::string_view title) {
  for (const auto& item : menu.items) {
    if (item.kind == shell::MenuItem::Kind::Submenu && item.label == title) return &item;
  }
  return nullptr;
}

TEST(AppMenu, ViewStartsWithTheThreeZoomItemsAndASeparatorThenItsStandardItems) {
  auto menu = app_menu(std::make_shared<MemoryApp>());
  ASSERT_TRUE(menu);
  const shell::MenuItem* view = submenu_titled(*menu, "View");
  const shell::Menu standard = shell::default_menu("KESTRIMO");
  const shell::MenuItem* standard_view = submenu_titled(standard, "View");
  ASSERT_NE(view, nullptr);
  ASSERT_NE(standard_view, nullptr);
  // Three zoom items and a separator come first, followed by the standard View items unchanged and
  // in their original order.
  std::vector<std::string> expected = {"kestrimo-zoom-out|缩小|CmdOrCtrl+Minus",
                                       "kestrimo-zoom-in|放大|CmdOrCtrl+Shift+Equal",
                                       "kestrimo-zoom-reset|实际大小|CmdOrCtrl+0", "-"};
  for (const auto& line : shape(standard_view->children)) expected.push_back(line);
  EXPECT_EQ(shape(view->children), expected);
  // Exactly one View, and no zoom item anywhere else.
  int views = 0;
  int zoom_items = 0;
  for (const auto& top : menu->items) {
    views += top.label == "View" ? 1 : 0;
    // Zoom ids are counted one level deep in every top-level item, so zoom items placed outside
    // View would push the count past 3.
    for (const auto& item : top.children) zoom_items += item.id.starts_with("kestrimo-zoom-") ? 1 : 0;
  }
  EXPECT_EQ(views, 1);
  EXPECT_EQ(zoom_items, 3);
}

TEST(AppMenu, ABarWithoutViewGetsOneAppendedAndOnlyTheFirstViewIsUsed) {
  shell::Menu bare;
  shell::MenuItem file;
  file.kind = shell::MenuItem::Kind::Submenu;
  file.label = "File";
  bare.items.push_back(file);
  // When the bar has no View submenu, with_zoom_items appends an enabled one holding the three
  // zoom items and the separator.
  shell::Menu added = with_zoom_items(bare);
  ASSERT_EQ(added.items.size(), 2u);
  EXPECT_EQ(added.items[1].label, "View");
  EXPECT_TRUE(added.items[1].enabled);
  EXPECT_EQ(shape(added.items[1].children).size(), 4u);

  // An action item titled "View" is not a submenu and is skipped; of two
  // View submenus only the first gets the items.
  shell::Menu twice;
  shell::MenuItem not_a_submenu;
  not_a_submenu.id = "view-action";
  not_a_submenu.label = "View";
  shell::MenuItem view;
  view.kind = shell::MenuItem::Kind::Submenu;
  view.label = "View";
  twice.items = {not_a_submenu, view, view};
  shell::Menu zoomed = with_zoom_items(twice);
  EXPECT_TRUE(zoomed.items[0].children.empty());
  EXPECT_EQ(zoomed.items[1].children.size(), 4u);
  EXPECT_TRUE(zoomed.items[2].children.empty());
}

TEST(MenuEvent, ZoomItemsEvaluateTheirScriptInTheMainWebviewEvenWhenABrowserViewHasFocus) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("main", "http://127.0.0.1:5173/"));
  shell::WebviewOptions browser_view;
  browser_view.label = "browser-docs";
  browser_view.url = "https://example.com/";
  auto window = app->window("main");
  ASSERT_TRUE(window);
  auto child = window->add_child_webview(browser_view, {0, 0}, {100, 100});
  ASSERT_TRUE(child);
  // Focus is on the browser view, yet zoom scripts must still go to the main webview.
  ASSERT_TRUE((*child)->focus());

  for (const char* id : {"kestrimo-zoom-in", "kestrimo-zoom-out", "kestrimo-zoom-reset", "something-else",
                         "kestrimo-zoom-IN"}) {
    on_menu_event(app, shell::MenuEvent{id});
  }
  // Only the three exact ids evaluate a script, in the order the events arrived.
  EXPECT_EQ(app->memory_webview("main")->evaluated_scripts,
            (std::vector<std::string>{"window.__kestrimoChrome?.zoomIn();",
                                      "window.__kestrimoChrome?.zoomOut();",
                                      "window.__kestrimoChrome?.resetZoom();"}));
  EXPECT_TRUE(app->memory_webview("browser-docs")->evaluated_scripts.empty());
}

TEST(MenuEvent, WithoutAMainWebviewNothingHappens) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("other", "http://127.0.0.1:5173/"));
  // Without a window labelled "main" there is no webview to zoom, and the event is dropped.
  on_menu_event(app, shell::MenuEvent{"kestrimo-zoom-in"});
  EXPECT_TRUE(app->memory_webview("other")->evaluated_scripts.empty());
}

}  // namespace
}  // namespace kestrimo::desktop_chrome
