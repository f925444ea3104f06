// The application's wiring, driven through the in-memory shell: the shell
// options made from the configuration, what setup creates and in which
// order, which page loads get the product-page treatment, what each run
// event does, and `run` from build to a working bridge.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "embedded/page_scripts.h"
#include "lib/app.h"
#include "lib/app_options.h"
#include "shell/embedded.h"
#include "shell/memory/memory_shell.h"

namespace kestrimo::lib {
namespace {

using shell::PageLoadEvent;
using shell::RunEvent;
using shell::memory::MemoryApp;
using shell::memory::MemoryBackend;
using shell::memory::MemoryPaths;

// The URL the main webview is created on, and one of the product-page cases in the load table.
const std::string kStartupPage = "kestrimo-app://kestrimo.invalid/index.html";

// What a finished product page load evaluates: the marker statement, the
// chrome script and the bridge script, then the window mode.
std::vector<std::string> product_page_treatment(const std::string& refresh) {
  // Order matters: the result is compared with evaluated_scripts as an exact vector, with the
  // window-mode refresh call last.
  return {std::string(page_scripts::marker_statement_js), std::string(page_scripts::chrome_js),
          std::string(page_scripts::bridge_js), refresh};
}

// A shell whose path service cannot find the resources, so `start` fails at
// once, on the main thread, without starting any process.
std::shared_ptr<MemoryApp> app_without_resources() {
  // The resource path is a failure value; its text is what the startup page later receives, as the
  // evaluated script in the setup test shows.
  MemoryPaths paths;
  paths.resource = fail("no resource directory here");
  return std::make_shared<MemoryApp>(std::move(paths));
}

// The identity strings come from the configuration. Of the paths tried, the embedded asset lookup
// answers only the exact path /index.html; another file and the same name without its leading
// slash both give nothing.
TEST(AppOptions, CarryTheIdentityAndServeTheStartupPage) {
  const shell::AppOptions options = app_options(config::app_config());
  EXPECT_EQ(options.identifier, "com.norvale.kestrimo");
  EXPECT_EQ(options.product_name, "KESTRIMO");
  EXPECT_EQ(options.package_name, "kestrimo");

  auto page = options.embedded_asset("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mime_type, "text/html; charset=utf-8");
  // The startup page's failure hook is what start-up reports go to.
  EXPECT_NE(page->data.find("kestrimoStartupFailed"), std::string_view::npos);
  EXPECT_FALSE(options.embedded_asset("/other.html"));
  EXPECT_FALSE(options.embedded_asset("index.html"));
}

TEST(Setup, CreatesTheHiddenMainWindowOnTheStartupPageThenStartsTheRuntime) {
  auto app = app_without_resources();
  ASSERT_TRUE(setup(app));

  auto window = app->memory_window("main");
  ASSERT_NE(window, nullptr);
  const shell::WindowOptions& options = window->options();
  EXPECT_EQ(options.title, "KESTRIMO");
  EXPECT_EQ(options.size, (shell::Size{1440, 900}));
  EXPECT_EQ(options.min_size, (shell::Size{1024, 680}));
  EXPECT_FALSE(options.max_size);
  EXPECT_FALSE(options.position) << "the window manager places the window";
  // Hidden at creation; the call log checked below shows it is shown only after the first paint.
  EXPECT_FALSE(options.visible);
  EXPECT_TRUE(options.resizable && options.maximizable && options.minimizable && options.closable);
  EXPECT_TRUE(options.decorations && options.overlay_title_bar && options.title_hidden);
  EXPECT_TRUE(options.transparent);
  EXPECT_EQ(options.theme, shell::Theme::Light);
  EXPECT_FALSE(options.fullscreen || options.maximized || options.always_on_top || options.skip_taskbar);

  auto webview = window->memory_main_webview();
  EXPECT_EQ(webview->label(), "main");
  EXPECT_EQ(webview->options().url, kStartupPage);
  EXPECT_TRUE(webview->options().bridge);
  EXPECT_TRUE(webview->options().transparent);
  EXPECT_TRUE(webview->options().file_drop);
  // The document marker in the top frame, the frame relay in every frame.
  ASSERT_EQ(webview->options().scripts.size(), 2u);
  EXPECT_EQ(webview->options().scripts[0].source, page_scripts::marker_js);
  EXPECT_EQ(webview->options().scripts[0].scope, shell::ScriptScope::TopFrame);
  EXPECT_EQ(webview->options().scripts[1].source, page_scripts::frame_relay_js);
  EXPECT_EQ(webview->options().scripts[1].scope, shell::ScriptScope::AllFrames);
  // No navigation has been requested: the webview starts on the startup page through its options
  // alone.
  EXPECT_TRUE(webview->navigations.empty());
  EXPECT_EQ(options.backdrop, shell::WindowBackdrop::Sidebar);
  ASSERT_TRUE(options.buttons);
  EXPECT_TRUE(options.buttons->close && options.buttons->minimize && options.buttons->maximize);
  EXPECT_EQ(options.buttons->close_name, "关闭");
  EXPECT_EQ(options.buttons->minimize_name, "最小化");
  EXPECT_EQ(options.buttons->maximize_name, "最大化");

  // The buttons went to their start-up place first. The window stays hidden
  // until the start failure has been handed to the startup page and drawn;
  // only then is it shown and focused.
  EXPECT_FALSE(window->visible);
  // Stands in for the webview's first paint. Before it the window is still hidden; after it, show
  // and focus appear in the log.
  webview->paint();
  // The exact call order: full-screen state read, buttons placed, the failure handed to the page,
  // a wait for painting, then show and the main webview's focus.
  const std::vector<std::string> expected_calls = {"is_fullscreen", "set_button_geometry", "main.evaluate_script",
                                                   "main.when_painted", "show", "main.focus"};
  EXPECT_EQ(window->calls, expected_calls);
  // One script only, carrying the path failure text; the optional call ?.() does nothing if the
  // page defines no such hook.
  EXPECT_EQ(webview->evaluated_scripts,
            std::vector<std::string>{R"(window.kestrimoStartupFailed?.("no resource directory here");)"});
}

TEST(Setup, ReturnsTheShellErrorWhenTheWindowCannotBeCreated) {
  auto app = app_without_resources();
  // Entries in errors, keyed by call name, make the app's create_window fail; setup hands that
  // text back unchanged.
  app->errors["create_window"] = "no display";
  auto status = setup(app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "no display");
}

TEST(Setup, AWindowWhoseButtonsCannotBePlacedStillStartsTheRuntime) {
  auto app = app_without_resources();
  // Only the button placement fails: setup still succeeds, button_geometry stays empty, and after
  // the paint the failure script runs and the window is shown.
  app->window_errors["set_button_geometry"] = "no buttons";
  ASSERT_TRUE(setup(app));
  auto window = app->memory_window("main");
  EXPECT_FALSE(window->button_geometry);
  window->memory_main_webview()->paint();
  EXPECT_EQ(window->memory_main_webview()->evaluated_scripts.size(), 1u);
  EXPECT_TRUE(window->visible);
}

// One row of the load table: the webview label, the load event, the URL, and whether the
// product-page scripts are expected. PrintTo makes GoogleTest print the case name instead of raw
// bytes.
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
  auto app = std::make_shared<MemoryApp>();
  // Default app options with the application's handlers, so the page-load handler is what reacts
  // to fire_page_load.
  ASSERT_TRUE(app->install({}, handlers()));
  ASSERT_TRUE(app->add_window("main", kStartupPage));
  shell::WebviewOptions browser_view;
  browser_view.label = "browser-docs";
  // A child webview in the main window whose label is not main, for the BrowserView case.
  ASSERT_TRUE(app->window("main")->add_child_webview(browser_view, {0, 0}, {100, 100}));
  auto webview = app->memory_webview(param.label);

  app->fire_page_load(*webview, param.event, param.url);

  if (param.treated_as_product_page) {
    EXPECT_EQ(webview->evaluated_scripts,
              product_page_treatment("window.__kestrimoChrome?.refresh(true, false);"));
  } else {
    EXPECT_TRUE(webview->evaluated_scripts.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageLoad,
    testing::Values(
        PageLoadCase{"RuntimePage", "main", PageLoadEvent::Finished, "http://127.0.0.1:5173/", true},
        PageLoadCase{"RuntimePageAnyPath", "main", PageLoadEvent::Finished, "http://127.0.0.1:40000/a/b?c#d", true},
        PageLoadCase{"HexLoopback", "main", PageLoadEvent::Finished, "http://0x7f.1:8080/", true},
        PageLoadCase{"StartupPage", "main", PageLoadEvent::Finished, "kestrimo-app://kestrimo.invalid/index.html",
                     true},
        PageLoadCase{"EmbeddedHostUnderAnyScheme", "main", PageLoadEvent::Finished,
                     "http://kestrimo.invalid/index.html", true},
        PageLoadCase{"HostNamedLikeAnApp", "main", PageLoadEvent::Finished, "http://app/", false},
        PageLoadCase{"LoadStart", "main", PageLoadEvent::Started, "http://127.0.0.1:5173/", false},
        PageLoadCase{"Https", "main", PageLoadEvent::Finished, "https://127.0.0.1:5173/", false},
        PageLoadCase{"Localhost", "main", PageLoadEvent::Finished, "http://localhost:5173/", false},
        PageLoadCase{"OtherLoopback", "main", PageLoadEvent::Finished, "http://127.0.0.2:5173/", false},
        PageLoadCase{"Ipv6Loopback", "main", PageLoadEvent::Finished, "http://[::1]:5173/", false},
        PageLoadCase{"OutsidePage", "main", PageLoadEvent::Finished, "https://example.com/", false},
        PageLoadCase{"Unparsable", "main", PageLoadEvent::Finished, "not a url", false},
        PageLoadCase{"BrowserView", "browser-docs", PageLoadEvent::Finished, "http://127.0.0.1:5173/", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the load handler directly with the window marked full screen, so the refresh arguments
// flip.
TEST(PageLoadWindowMode, FullScreenWindowCannotBeResizedByItsEdges) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("main", kStartupPage));
  auto window = app->memory_window("main");
  window->fullscreen = true;
  on_page_load(*window->main_webview(), PageLoadEvent::Finished, "http://127.0.0.1:5173/");
  EXPECT_EQ(window->memory_main_webview()->evaluated_scripts,
            product_page_treatment("window.__kestrimoChrome?.refresh(false, true);"));
}

// One row: the URLs delivered in a single OpenedUrls event, and whether the minimized main window
// is brought forward.
struct OpenedUrlsCase {
  const char* name;
  std::vector<std::string> urls;
  bool brings_window_forward;
  friend void PrintTo(const OpenedUrlsCase& c, std::ostream* os) { *os << c.name; }
};

class OpenedUrls : public testing::TestWithParam<OpenedUrlsCase> {};

TEST_P(OpenedUrls, OnlyTheExactCompletionUrlBringsTheWindowForwardOnce) {
  auto app = std::make_shared<MemoryApp>();
  ASSERT_TRUE(app->add_window("main", kStartupPage));
  auto window = app->memory_window("main");
  // Starting minimized and hidden makes unminimize, show and focus observable in the call log.
  window->minimized = true;

  on_run_event(app, RunEvent{.kind = RunEvent::Kind::OpenedUrls, .urls = GetParam().urls});

  if (GetParam().brings_window_forward) {
    // A single sequence even when the completion URL arrives twice in one event, as in
    // AmongOthersAndTwice.
    const std::vector<std::string> expected = {"unminimize", "show", "main.focus", "focus"};
    EXPECT_EQ(window->calls, expected);
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(window->minimized);
  } else {
    EXPECT_TRUE(window->calls.empty());
    EXPECT_FALSE(window->visible);
  }
}

// The upper-case scheme passes because, per its case name, it serializes to the same URL. A
// different host case, a query, a fragment, a trailing slash or another path does not pass, and an
// empty list does nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenedUrls,
    testing::Values(
        OpenedUrlsCase{"Exact", {"kestrimo://auth/feishu/complete"}, true},
        OpenedUrlsCase{"AmongOthersAndTwice",
                       {"https://example.com/", "kestrimo://auth/feishu/complete", "kestrimo://auth/feishu/complete"},
                       true},
        OpenedUrlsCase{"UpperCaseSchemeSerializesToTheSameUrl", {"KESTRIMO://auth/feishu/complete"}, true},
        OpenedUrlsCase{"WithQuery", {"kestrimo://auth/feishu/complete?code=1"}, false},
        OpenedUrlsCase{"WithFragment", {"kestrimo://auth/feishu/complete#x"}, false},
        OpenedUrlsCase{"TrailingSlash", {"kestrimo://auth/feishu/complete/"}, false},
        OpenedUrlsCase{"OtherHostCase", {"kestrimo://AUTH/feishu/complete"}, false},
        OpenedUrlsCase{"OtherPath", {"kestrimo://auth/feishu/start"}, false},
        OpenedUrlsCase{"None", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunEvents, CompletionUrlBeforeTheWindowExistsDoesNothing) {
  auto app = std::make_shared<MemoryApp>();
  // No main window exists yet; the event must neither fail nor create one.
  on_run_event(app, RunEvent{.kind = RunEvent::Kind::OpenedUrls, .urls = {"kestrimo://auth/feishu/complete"}});
  EXPECT_EQ(app->window("main"), nullptr);
}

TEST(RunEvents, ExitRequestAndExitWithoutARuntimeAreHarmless) {
  auto app = app_without_resources();
  // Installs the real app options and handlers and runs setup, so the exit handling meets a
  // runtime that never started.
  ASSERT_TRUE(app->install(app_options(config::app_config()), handlers()));
  ASSERT_TRUE(app->run_setup());
  // The failure text drawn, the window is shown and its time limit goes.
  app->memory_webview("main")->paint();
  // After the exit request nothing holds the exit open and no timer is left. The exit and a later
  // Other event add no script, leaving only the failure message.
  app->deliver_exit_request();
  EXPECT_EQ(app->exit_holds(), 0);
  EXPECT_EQ(app->timer_count(), 0);
  app->deliver_exit();
  app->fire_run_event(RunEvent{.kind = RunEvent::Kind::Other, .urls = {}});
  EXPECT_EQ(app->memory_webview("main")->evaluated_scripts.size(), 1u);
}

TEST(Run, BuildsTheMenuSetsUpAndAnswersTheBridge) {
  MemoryPaths no_resources;
  std::shared_ptr<shell::memory::PageCall> zoom;
  // The callback receives the MemoryApp. It fires an unknown menu item, which must be ignored,
  // then calls shell_set_zoom from the main webview, keeping the call so its outcome can be read
  // after run returns.
  MemoryBackend backend(std::move(no_resources), [&](MemoryApp& app) {
    // Menu items the application does not know are ignored.
    app.fire_menu_event("no-such-item");
    zoom = app.call(app.webview("main"), "shell_set_zoom", R"({"label": "main", "value": 1.25})");
  });
  // Even with no resource directory, run returns 0.
  EXPECT_EQ(run(backend), 0);

  MemoryApp& app = *backend.app;
  EXPECT_EQ(app.options().identifier, "com.norvale.kestrimo");
  ASSERT_TRUE(app.menu());
  std::vector<std::string> titles;
  for (const auto& item : app.menu()->items) titles.push_back(item.label);
  // The top-level menu titles, in order.
  EXPECT_EQ(titles, (std::vector<std::string>{"KESTRIMO", "File", "Edit", "View", "Window", "Help"}));

  auto window = app.memory_window("main");
  ASSERT_NE(window, nullptr);
  // The startup page called from the main webview: the policy let it
  // through and the built-in acted on the main webview.
  ASSERT_TRUE(zoom && zoom->outcome());
  // The zoom call settled with the JSON text null, and the main webview got exactly one zoom
  // request, of 1.25.
  EXPECT_EQ(*zoom->outcome(), Result<std::string>("null"));
  EXPECT_EQ(window->memory_main_webview()->zoom_requests, std::vector<double>{1.25});
}

// A backend whose run returns the error "no display" without doing anything else.
class FailingBackend final : public shell::Backend {
 public:
  Result<int> run(shell::AppOptions, shell::Handlers) override { return fail("no display"); }
};

TEST(Run, ABuildFailureIsReportedAndEndsWithAFailureStatus) {
  FailingBackend backend;
  // stderr is captured so the exact message, with its trailing newline, can be compared; the build
  // failure maps to status 1.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(backend), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error while building KESTRIMO desktop client: no display\n");
}

}  // namespace
}  // namespace kestrimo::lib
