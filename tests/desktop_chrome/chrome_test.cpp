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

constexpr const char* kRestricted = "desktop controls are restricted to the main product window";

// "ok" or the refusal.
std::string outcome(const Status& status) { return status ? "ok" : status.error(); }

struct GateCase {
  const char* name;
  const char* label;
  std::string page;
  std::string outcome;
  friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
};

class Gate : public testing::TestWithParam<GateCase> {};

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
  app->memory_webview("main")->errors["url"] = "the webview has been closed";
  EXPECT_EQ(outcome(authorize(*app->webview("main"))), "the webview has been closed");
}

TEST(Refresh, TellsThePageWhetherItsEdgesResizeTheWindow) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("main", "http://127.0.0.1:5173/"));
  auto window = app->memory_window("main");
  auto& scripts = window->memory_main_webview()->evaluated_scripts;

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
  refresh(*window->main_webview());
  EXPECT_EQ(scripts.size(), 3u);
}

TEST(Refresh, OnlyTheMainWebviewIsTold) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("other", "http://127.0.0.1:5173/"));
  refresh(*app->webview("other"));
  EXPECT_TRUE(app->memory_webview("other")->evaluated_scripts.empty());
}

TEST(AppMenu, IsTheStandardMenuBarTitledWithTheProductName) {
  auto menu = app_menu(std::make_shared<MemoryApp>());
  ASSERT_TRUE(menu);
  ASSERT_FALSE(menu->items.empty());
  const shell::MenuItem& application = menu->items.front();
  EXPECT_EQ(application.label, "KESTRIMO");
  bool has_quit = false;
  for (const auto& item : application.children) {
    if (item.standard == shell::StandardItem::Quit) has_quit = item.accelerator == "CmdOrCtrl+Q";
  }
  EXPECT_TRUE(has_quit);
}

}  // namespace
}  // namespace kestrimo::desktop_chrome
