// The main webview on WebKitGTK: document-start scripts, script evaluation
// with and without a result, the embedded startup page, page-load events and
// navigation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "display_session.h"
#include "shell/gtk/embedded_scheme.h"
#include "shell_harness.h"
#include "test_server.h"

namespace kestrimo::gtk_test {
namespace {

using shell::DocumentStartScript;
using shell::PageLoadEvent;
using shell::ScriptScope;
using testing::ElementsAre;
using testing::HasSubstr;

// Each test gets a fresh ShellRun; the display session is ensured once for the suite.
class GtkWebviewTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  ShellRun shell;
};

// Each script appends its name to window.__ran; the page's own first script
// records what had run before it.
std::string recorder(const std::string& name) {
  // Appending rather than assigning makes the order visible: after top-1 and all-1 the array is
  // ["top-1","all-1"].
  return "window.__ran = (window.__ran || []).concat('" + name + "');";
}

TEST_F(GtkWebviewTest, DocumentStartScriptsRunBeforeThePageInTheirFramesAndOrder) {
  // Each page's first script snapshots __ran before any of the page's own code runs. The top page
  // then embeds inner.html in an iframe.
  TestServer server({
      {"/top.html",
       "<!doctype html><script>window.__beforePage = JSON.stringify(window.__ran);</script>"
       "<iframe src=\"/inner.html\"></iframe>"},
      {"/inner.html", "<!doctype html><script>window.__beforePage = JSON.stringify(window.__ran);</script>"},
  });
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell,
                                     {DocumentStartScript{recorder("top-1"), ScriptScope::TopFrame},
                                      DocumentStartScript{recorder("all-1"), ScriptScope::AllFrames},
                                      DocumentStartScript{recorder("top-2"), ScriptScope::TopFrame}});
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    // The embedded start page gets them too.
    EXPECT_EQ(evaluate(webview, "window.__ran"), R"(["top-1","all-1","top-2"])");

    ASSERT_TRUE(load(shell, webview, server.url("/top.html")));
    // While the iframe's scripts have not run, ?. yields undefined, which evaluate returns as
    // "null", so polling continues until exactly one script ran there.
    EXPECT_TRUE(wait_until([&] { return evaluate(webview, "frames[0].__ran?.length") == "1"; }));
    // __beforePage already holds JSON text, so evaluate returns it as an escaped JSON string.
    EXPECT_EQ(evaluate(webview, "window.__beforePage"), R"("[\"top-1\",\"all-1\",\"top-2\"]")");
    // The iframe ran only the AllFrames script; the two TopFrame scripts were skipped there.
    EXPECT_EQ(evaluate(webview, "frames[0].__beforePage"), R"("[\"all-1\"]")");
    EXPECT_EQ(evaluate(webview, "frames[0].__ran"), R"(["all-1"])");
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, EvaluatedScriptsReachThePageFireAndForget) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    // A throwing script is handed over like any other and harms nothing.
    EXPECT_TRUE(webview->evaluate_script("throw new Error('ignored')"));
    EXPECT_TRUE(webview->evaluate_script("document.title = 'evaluated'"));
    WebKitWebView* view = native_view(window, "main");
    // There is no result to wait for, so the native view's title is polled until the second
    // script's effect shows.
    EXPECT_TRUE(wait_until([&] {
      const char* title = webkit_web_view_get_title(view);
      return title != nullptr && std::string(title) == "evaluated";
    }));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, EvaluationWithResultGivesJsonOrTheExceptionMessage) {
  struct Case {
    const char* script;
    std::string expected;
  };
  // undefined and functions have no JSON form and come back as "null". Thrown errors come back as
  // the error, in the form "Name: message".
  const Case cases[] = {
      {"1 + 2", "3"},
      {"({b: [1, 'x'], a: null})", R"({"b":[1,"x"],"a":null})"},
      {"'text \"quoted\"'", R"("text \"quoted\"")"},
      {"undefined", "null"},
      {"(() => {})", "null"},
      {"throw new TypeError('bad thing')", "<error: TypeError: bad thing>"},
      {"throw new Error('at x:1:2: y')", "<error: Error: at x:1:2: y>"},
      {"no_such_name", "<error: ReferenceError: Can't find variable: no_such_name>"},
  };
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    for (const auto& c : cases) {
      // Reset for each case, so a stale result from the previous case cannot satisfy the wait.
      std::optional<Result<std::string>> outcome;
      window->main_webview()->evaluate_script_with_result(c.script, [&](Result<std::string> result) {
        outcome = std::move(result);
      });
      ASSERT_TRUE(wait_until([&] { return outcome.has_value(); })) << c.script;
      // An error is shown in the same "<error: …>" form that evaluate produces, so one expected
      // string covers both outcomes.
      EXPECT_EQ(*outcome ? **outcome : "<error: " + outcome->error() + ">", c.expected) << c.script;
    }
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, ScriptsEvaluatedBeforeTheStartPageHasLoadedRunInItInOrder) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    // As a start-up failure is reported: right after creation, in the same
    // main-loop turn.
    auto created = app->create_window(main_window_options(), main_webview_options());
    ASSERT_TRUE(created);
    auto webview = (*created)->main_webview();
    ASSERT_TRUE(webview->evaluate_script("window.__order = ['first'];"));
    std::optional<Result<std::string>> counted;
    // push returns the new length: ['first'] plus 'second' gives 2, which is the result expected
    // below.
    webview->evaluate_script_with_result("window.__order.push('second')",
                                         [&](Result<std::string> result) { counted = std::move(result); });
    ASSERT_TRUE(webview->evaluate_script("window.__order.push('third'); window.kestrimoStartupFailed?.('early');"));
    // already_seen is 0 because the start page is the first load recorded in this run.
    ASSERT_TRUE(wait_for_load(shell, kStartPage, 0));
    ASSERT_TRUE(wait_until([&] { return counted.has_value(); }));
    EXPECT_EQ(*counted, Result<std::string>("2"));
    EXPECT_EQ(evaluate(webview, "[window.__order, document.getElementById('status').textContent]"),
              R"([["first","second","third"],"启动失败：early"])");
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, StartPageIsTheEmbeddedStartupPage) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    EXPECT_EQ(webview->url(), Result<std::string>(kStartPage));
    // The status element's initial text on the embedded page.
    EXPECT_EQ(evaluate(webview, "document.getElementById('status').textContent"), "\"正在启动本地 Agent 运行时…\"");
    EXPECT_EQ(evaluate(webview, "[document.contentType, document.characterSet, document.title]"),
              R"(["text/html","UTF-8","KESTRIMO"])");
    // The embedded scheme is treated as a secure context.
    EXPECT_EQ(evaluate(webview, "isSecureContext"), "true");
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, UnknownEmbeddedAssetFailsToLoad) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    std::string failure;
    WebKitWebView* view = native_view(window, "main");
    // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK. The
    // message is copied into failure.
    auto handler = g_signal_connect(
        view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer data) {
          *static_cast<std::string*>(data) = error->message;
          // FALSE lets any other load-failed handlers run as well.
          return FALSE;
        }),
        &failure);
    ASSERT_TRUE(window->main_webview()->navigate("kestrimo-app://kestrimo.invalid/missing.html"));
    EXPECT_TRUE(wait_until([&] { return !failure.empty(); }));
    EXPECT_EQ(failure, "embedded asset not found: kestrimo-app://kestrimo.invalid/missing.html");
    // Disconnected before failure goes out of scope, since the handler writes through a pointer to
    // it.
    g_signal_handler_disconnect(view, handler);
  });
  ASSERT_TRUE(status) << status.error();
}

// A plain test without the fixture, so no display or shell is needed. The query and fragment are
// dropped, and both scheme and host must match exactly; for example kestrimo.invalid.example is
// refused.
TEST(EmbeddedAssets, PathOnlyUnderTheEmbeddedSchemeAndHost) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"kestrimo-app://kestrimo.invalid/index.html", "/index.html"},
      {"kestrimo-app://kestrimo.invalid/index.html?from=test#top", "/index.html"},
      {"kestrimo-app://kestrimo.invalid/", "/"},
      {"kestrimo-app://other/index.html", std::nullopt},
      {"kestrimo-app://kestrimo.invalid.example/index.html", std::nullopt},
      {"kestrimo://kestrimo.invalid/index.html", std::nullopt},
      {"http://kestrimo.invalid/index.html", std::nullopt},
      {"not a uri", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::gtk::embedded_asset_path(c.uri), c.path) << c.uri;
}

TEST_F(GtkWebviewTest, PageLoadEventsReportStartAndEndWithTheUrl) {
  TestServer server(std::map<std::string, std::string>{{"/page.html", "<!doctype html><title>page</title>"}});
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    const std::string page = server.url("/page.html");
    ASSERT_TRUE(load(shell, window->main_webview(), page));
    // The whole list must match: the start page's Started and Finished pair, then the navigation's
    // pair, with no other events.
    EXPECT_THAT(shell.page_loads, ElementsAre(PageLoad{"main", PageLoadEvent::Started, kStartPage},
                                              PageLoad{"main", PageLoadEvent::Finished, kStartPage},
                                              PageLoad{"main", PageLoadEvent::Started, page},
                                              PageLoad{"main", PageLoadEvent::Finished, page}));
    EXPECT_EQ(window->main_webview()->url(), Result<std::string>(page));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, NavigationToTextThatIsNotAUrlIsRefused) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    // The count is taken before the refused navigations, so any load they caused would show up as
    // a larger count.
    const std::size_t seen = shell.page_loads.size();
    // Neither text has a scheme, so both are expected to be refused with a non-empty error.
    for (const char* text : {"127.0.0.1:8080/", "no scheme here"}) {
      auto navigated = window->main_webview()->navigate(text);
      ASSERT_FALSE(navigated) << text;
      EXPECT_FALSE(navigated.error().empty());
    }
    // Nothing was loaded: a new load would have been reported by now, as
    // the evaluation below runs after the page's own turn.
    EXPECT_EQ(evaluate(window->main_webview(), "location.href"), "\"" + kStartPage + "\"");
    EXPECT_EQ(shell.page_loads.size(), seen);
    EXPECT_EQ(window->main_webview()->url(), Result<std::string>(kStartPage));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, ZoomIsThePageZoomOfTheWebview) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    // Shown so that the webview has the window's full 1440 px width before the zoomed width is
    // measured.
    ASSERT_TRUE(show_and_wait(window));
    auto webview = window->main_webview();
    EXPECT_EQ(webview->zoom(), Result<double>(1.0));
    ASSERT_TRUE(webview->set_zoom(1.25));
    EXPECT_EQ(webview->zoom(), Result<double>(1.25));
    // The page lays out in zoomed CSS pixels: 1440 / 1.25.
    EXPECT_TRUE(wait_until([&] { return evaluate(webview, "innerWidth") == "1152"; }))
        << evaluate(webview, "innerWidth");
    // Zero and negative zooms are refused, and the earlier 1.25 is kept.
    EXPECT_FALSE(webview->set_zoom(0));
    EXPECT_FALSE(webview->set_zoom(-1));
    EXPECT_EQ(webview->zoom(), Result<double>(1.25));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, WebInspectorOnlyWhenTheEnvironmentAsksForIt) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto plain = create_main_window(app, shell);
    ASSERT_NE(plain, nullptr);
    // Set only around the second create_window and unset right after, so only that window is
    // created with it; the first window was created without it.
    setenv("KESTRIMO_INSPECTOR", "1", 1);
    auto window = main_window_options();
    window.label = "inspectable";
    auto webview = main_webview_options();
    webview.label = "inspectable";
    auto inspectable = create_window(app, shell, window, webview);
    unsetenv("KESTRIMO_INSPECTOR");
    ASSERT_NE(inspectable, nullptr);
    // Developer extras are read from each native view's WebKit settings.
    auto extras = [](WebKitWebView* view) {
      return webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)) != FALSE;
    };
    EXPECT_FALSE(extras(native_view(plain, "main")));
    EXPECT_TRUE(extras(native_view(inspectable, "inspectable")));
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
