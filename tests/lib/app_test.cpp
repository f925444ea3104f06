// The application's wiring, driven through the in-memory shell: what setup
// creates and in which order, which page loads get the product-page
// treatment, and what each run event does.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "lib/app.h"
#include "shell/memory/memory_shell.h"

namespace kestrimo::lib {
namespace {

using shell::PageLoadEvent;
using shell::RunEvent;
using shell::memory::MemoryApp;
using shell::memory::MemoryPaths;
using shell::memory::MemoryWindow;

// A shell whose path service cannot find the resources, so `start` fails at
// once, on the main thread, without starting any process.
std::shared_ptr<MemoryApp> app_without_resources() {
  MemoryPaths paths;
  paths.resource = fail("no resource directory here");
  paths.data = fail("unused");
  paths.log = fail("unused");
  paths.home = fail("unused");
  return std::make_shared<MemoryApp>(std::move(paths));
}

TEST(Setup, CreatesTheHiddenMainWindowOnTheStartupPageThenStartsTheRuntime) {
  auto app = app_without_resources();
  ASSERT_TRUE(setup(app));

  MemoryWindow* window = app->window("main");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->has_sidebar_material);
  EXPECT_EQ(window->webview().navigations, std::vector<std::string>{});
  EXPECT_EQ(*window->webview().url(), config::embedded_url("index.html"));

  // The window stayed hidden until the start failure had been handed to the
  // startup page; only then was it shown and focused.
  const std::vector<std::string> expected_calls = {"add_sidebar_material", "webview.evaluate",
                                                   "show", "webview.focus"};
  EXPECT_EQ(window->calls, expected_calls);
  EXPECT_EQ(window->webview().evaluated_scripts,
            std::vector<std::string>{
                R"(window.kestrimoStartupFailed?.("no resource directory here");)"});
}

TEST(Setup, ReturnsTheShellErrorWhenTheWindowCannotBeCreated) {
  auto app = app_without_resources();
  app->create_window_error = "no display";
  auto status = setup(app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "no display");
}

TEST(Setup, AWindowWithoutSidebarMaterialStillStartsTheRuntime) {
  auto app = app_without_resources();
  app->sidebar_material_error = "no compositor";
  ASSERT_TRUE(setup(app));
  MemoryWindow* window = app->window("main");
  EXPECT_FALSE(window->has_sidebar_material);
  EXPECT_EQ(window->webview().evaluated_scripts.size(), 1u);
  EXPECT_TRUE(window->visible);
}

struct PageLoadCase {
  const char* name;
  const char* label;
  PageLoadEvent event;
  const char* url;
  bool treated_as_product_page;
  friend void PrintTo(const PageLoadCase& c, std::ostream* os) { *os << c.name; }
};

class PageLoad : public testing::TestWithParam<PageLoadCase> {};

TEST_P(PageLoad, OnlyFinishedProductLoadsInTheMainWebviewAreTreated) {
  const auto& param = GetParam();
  MemoryApp app;
  config::WindowDefinition definition = config::app_config().windows[0];
  definition.label = param.label;
  ASSERT_TRUE(app.create_window(definition, {}));
  auto& webview = app.window(param.label)->webview();

  on_page_load(webview, param.event, param.url);

  if (param.treated_as_product_page) {
    EXPECT_EQ(webview.evaluated_scripts,
              std::vector<std::string>{"window.__kestrimoChrome?.refresh(true, false);"});
  } else {
    EXPECT_TRUE(webview.evaluated_scripts.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageLoad,
    testing::Values(
        PageLoadCase{"RuntimePage", "main", PageLoadEvent::Finished, "http://127.0.0.1:5173/", true},
        PageLoadCase{"RuntimePageAnyPath", "main", PageLoadEvent::Finished,
                     "http://127.0.0.1:40000/a/b?c#d", true},
        PageLoadCase{"HexLoopback", "main", PageLoadEvent::Finished, "http://0x7f.1:8080/", true},
        PageLoadCase{"StartupPage", "main", PageLoadEvent::Finished,
                     "kestrimo-app://kestrimo.invalid/index.html", true},
        PageLoadCase{"EmbeddedHostUnderAnyScheme", "main", PageLoadEvent::Finished,
                     "http://kestrimo.invalid/index.html", true},
        PageLoadCase{"HostNamedLikeAnApp", "main", PageLoadEvent::Finished, "http://app/", false},
        PageLoadCase{"LoadStart", "main", PageLoadEvent::Started, "http://127.0.0.1:5173/", false},
        PageLoadCase{"Https", "main", PageLoadEvent::Finished, "https://127.0.0.1:5173/", false},
        PageLoadCase{"Localhost", "main", PageLoadEvent::Finished, "http://localhost:5173/", false},
        PageLoadCase{"OtherLoopback", "main", PageLoadEvent::Finished, "http://127.0.0.2:5173/",
                     false},
        PageLoadCase{"Ipv6Loopback", "main", PageLoadEvent::Finished, "http://[::1]:5173/", false},
        PageLoadCase{"OutsidePage", "main", PageLoadEvent::Finished, "https://example.com/", false},
        PageLoadCase{"Unparsable", "main", PageLoadEvent::Finished, "not a url", false},
        PageLoadCase{"BrowserView", "browser-docs", PageLoadEvent::Finished,
                     "http://127.0.0.1:5173/", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageLoadWindowMode, FullScreenWindowCannotBeResizedByItsEdges) {
  MemoryApp app;
  ASSERT_TRUE(app.create_window(config::app_config().windows[0], {}));
  auto* window = app.window("main");
  window->fullscreen = true;
  on_page_load(window->webview(), PageLoadEvent::Finished, "http://127.0.0.1:5173/");
  EXPECT_EQ(window->webview().evaluated_scripts,
            std::vector<std::string>{"window.__kestrimoChrome?.refresh(false, true);"});
}

struct OpenedUrlsCase {
  const char* name;
  std::vector<std::string> urls;
  bool brings_window_forward;
  friend void PrintTo(const OpenedUrlsCase& c, std::ostream* os) { *os << c.name; }
};

class OpenedUrls : public testing::TestWithParam<OpenedUrlsCase> {};

TEST_P(OpenedUrls, OnlyTheExactCompletionUrlBringsTheWindowForwardOnce) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->create_window(config::app_config().windows[0], {}));
  auto* window = app->window("main");
  window->minimized = true;

  on_run_event(app, RunEvent{.kind = RunEvent::Kind::OpenedUrls, .urls = GetParam().urls});

  if (GetParam().brings_window_forward) {
    const std::vector<std::string> expected = {"unminimize", "show", "webview.focus", "focus"};
    EXPECT_EQ(window->calls, expected);
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(window->minimized);
  } else {
    EXPECT_TRUE(window->calls.empty());
    EXPECT_FALSE(window->visible);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenedUrls,
    testing::Values(
        OpenedUrlsCase{"Exact", {"kestrimo://auth/feishu/complete"}, true},
        OpenedUrlsCase{"AmongOthersAndTwice",
                       {"https://example.com/", "kestrimo://auth/feishu/complete",
                        "kestrimo://auth/feishu/complete"},
                       true},
        OpenedUrlsCase{"UpperCaseSchemeSerializesToTheSameUrl",
                       {"KESTRIMO://auth/feishu/complete"}, true},
        OpenedUrlsCase{"WithQuery", {"kestrimo://auth/feishu/complete?code=1"}, false},
        OpenedUrlsCase{"WithFragment", {"kestrimo://auth/feishu/complete#x"}, false},
        OpenedUrlsCase{"TrailingSlash", {"kestrimo://auth/feishu/complete/"}, false},
        OpenedUrlsCase{"OtherHostCase", {"kestrimo://AUTH/feishu/complete"}, false},
        OpenedUrlsCase{"OtherPath", {"kestrimo://auth/feishu/start"}, false},
        OpenedUrlsCase{"None", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunEvents, CompletionUrlBeforeTheWindowExistsDoesNothing) {
  auto app = std::make_shared<MemoryApp>();
  on_run_event(app, RunEvent{.kind = RunEvent::Kind::OpenedUrls,
                             .urls = {"kestrimo://auth/feishu/complete"}});
  EXPECT_EQ(app->window("main"), nullptr);
}

TEST(RunEvents, ExitRequestAndExitWithoutARuntimeAreHarmless) {
  auto app = app_without_resources();
  ASSERT_TRUE(setup(app));
  on_run_event(app, RunEvent{.kind = RunEvent::Kind::ExitRequested, .urls = {}});
  on_run_event(app, RunEvent{.kind = RunEvent::Kind::Exit, .urls = {}});
  on_run_event(app, RunEvent{.kind = RunEvent::Kind::Other, .urls = {}});
  EXPECT_EQ(app->window("main")->webview().evaluated_scripts.size(), 1u);
}

}  // namespace
}  // namespace kestrimo::lib
