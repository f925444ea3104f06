// The main webview on WebKitGTK: document-start scripts, script evaluation,
// the embedded startup page, page-load events and navigation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/app_config.h"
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

const std::string kStartPage = "kestrimo-app://kestrimo.invalid/index.html";

class GtkWebviewTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  static WebKitWebView* view_of(shell::gtk::GtkShellWindow& window) {
    return WEBKIT_WEB_VIEW(window.webview().widget());
  }

  // Navigates the main webview and waits for the load to finish.
  bool load(shell::gtk::GtkShellWindow& window, const std::string& url) {
    const std::size_t seen = shell.page_loads.size();
    if (auto navigated = window.webview().navigate(url); !navigated) {
      ADD_FAILURE() << "navigate: " << navigated.error();
      return false;
    }
    return wait_for_load(shell, url, seen);
  }

  ShellRun shell;
};

// Each script appends its name to window.__ran; the page's own first script
// records what had run before it.
std::string recorder(const std::string& name) {
  return "window.__ran = (window.__ran || []).concat('" + name + "');";
}

TEST_F(GtkWebviewTest, DocumentStartScriptsRunBeforeThePageInTheirFramesAndOrder) {
  TestServer server({
      {"/top.html",
       "<!doctype html><script>window.__beforePage = JSON.stringify(window.__ran);</script>"
       "<iframe src=\"/inner.html\"></iframe>"},
      {"/inner.html",
       "<!doctype html><script>window.__beforePage = JSON.stringify(window.__ran);</script>"},
  });
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(
        app, shell,
        {DocumentStartScript{recorder("top-1"), ScriptScope::TopFrame},
         DocumentStartScript{recorder("all-1"), ScriptScope::AllFrames},
         DocumentStartScript{recorder("top-2"), ScriptScope::TopFrame}});
    ASSERT_NE(window, nullptr);
    WebKitWebView* view = view_of(*window);
    // The embedded start page gets them too.
    EXPECT_EQ(evaluate(view, "window.__ran"), R"(["top-1","all-1","top-2"])");

    ASSERT_TRUE(load(*window, server.url("/top.html")));
    EXPECT_EQ(evaluate(view, "window.__beforePage"), R"("[\"top-1\",\"all-1\",\"top-2\"]")");
    EXPECT_EQ(evaluate(view, "frames[0].__beforePage"), R"("[\"all-1\"]")");
    EXPECT_EQ(evaluate(view, "frames[0].__ran"), R"(["all-1"])");
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, EvaluatedScriptsReachThePageFireAndForget) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    shell::Webview& webview = window->webview();
    // A throwing script is handed over like any other and harms nothing.
    EXPECT_TRUE(webview.evaluate_script("throw new Error('ignored')"));
    EXPECT_TRUE(webview.evaluate_script("document.title = 'evaluated'"));
    EXPECT_TRUE(wait_until([&] {
      const char* title = webkit_web_view_get_title(view_of(*window));
      return title != nullptr && std::string(title) == "evaluated";
    }));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, ScriptsEvaluatedBeforeTheStartPageHasLoadedRunInIt) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    // As a start-up failure is reported: right after creation, in the same
    // main-loop turn.
    auto created = app->create_window(config::app_config().windows[0], {});
    ASSERT_TRUE(created);
    auto* window = dynamic_cast<shell::gtk::GtkShellWindow*>(*created);
    ASSERT_TRUE(window->webview().evaluate_script("window.__order = ['first'];"));
    ASSERT_TRUE(window->webview().evaluate_script(
        "window.__order.push('second'); window.kestrimoStartupFailed?.('early');"));
    ASSERT_TRUE(wait_for_load(shell, kStartPage, 0));
    WebKitWebView* view = view_of(*window);
    EXPECT_EQ(evaluate(view, "[window.__order, document.getElementById('status').textContent]"),
              R"([["first","second"],"启动失败：early"])");
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, WebviewWhoseWidgetIsGoneRefusesWorkWithoutCrashing) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    shell::Webview& webview = window->webview();
    // An evaluation still running when the view goes.
    ASSERT_TRUE(webview.evaluate_script("const end = Date.now() + 300; while (Date.now() < end) {}"));
    // Ending the run on the close request would end the scenario; record it
    // instead and check it below.
    gtk_widget_destroy(GTK_WIDGET(window->native()));
    spin_for(600ms);
    EXPECT_TRUE(shell.exit_requested()) << "a window destroyed from outside counts as closed";
    EXPECT_FALSE(webview.evaluate_script("1"));
    EXPECT_FALSE(webview.navigate(kStartPage));
    EXPECT_FALSE(webview.url());
    EXPECT_FALSE(webview.focus());
    EXPECT_FALSE(window->show());
    EXPECT_FALSE(window->focus());
    EXPECT_FALSE(window->is_resizable());
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, StartPageIsTheEmbeddedStartupPage) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    WebKitWebView* view = view_of(*window);
    auto url = window->webview().url();
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, kStartPage);
    EXPECT_EQ(evaluate(view, "document.getElementById('status').textContent"),
              "\"正在启动本地 Agent 运行时…\"");
    EXPECT_EQ(evaluate(view, "[document.contentType, document.characterSet, document.title]"),
              R"(["text/html","UTF-8","KESTRIMO"])");
    EXPECT_EQ(evaluate(view, "isSecureContext"), "true");

    // The failure hook shows its text literally after the prefix.
    ASSERT_TRUE(window->webview().evaluate_script(
        R"(window.kestrimoStartupFailed?.("<b>runtime</b> \"x\"");)"));
    EXPECT_EQ(evaluate(view, "[document.getElementById('status').textContent, "
                             "document.querySelectorAll('#status b').length]"),
              R"(["启动失败：<b>runtime</b> \"x\"",0])");
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, UnknownEmbeddedAssetFailsToLoad) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    std::string failure;
    auto handler = g_signal_connect(
        view_of(*window), "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer data) {
          *static_cast<std::string*>(data) = error->message;
          return FALSE;
        }),
        &failure);
    ASSERT_TRUE(window->webview().navigate("kestrimo-app://kestrimo.invalid/missing.html"));
    EXPECT_TRUE(wait_until([&] { return !failure.empty(); }));
    EXPECT_EQ(failure, "embedded asset not found: kestrimo-app://kestrimo.invalid/missing.html");
    g_signal_handler_disconnect(view_of(*window), handler);
  });
  ASSERT_TRUE(status) << status.error();
}

TEST(EmbeddedAssets, OnlyTheStartupPageUnderTheEmbeddedSchemeAndHost) {
  struct Case {
    const char* uri;
    bool found;
  };
  const Case cases[] = {
      {"kestrimo-app://kestrimo.invalid/index.html", true},
      {"kestrimo-app://kestrimo.invalid/index.html?from=test#top", true},
      {"kestrimo-app://kestrimo.invalid/missing.html", false},
      {"kestrimo-app://kestrimo.invalid/", false},
      {"kestrimo-app://other/index.html", false},
      {"kestrimo://app/index.html", false},
      {"http://app/index.html", false},
      {"not a uri", false},
  };
  for (const auto& c : cases) {
    auto asset = shell::gtk::find_embedded_asset(c.uri);
    EXPECT_EQ(asset.has_value(), c.found) << c.uri;
    if (asset) {
      EXPECT_THAT(std::string(*asset), HasSubstr("<title>KESTRIMO</title>"));
    }
  }
  EXPECT_EQ(shell::gtk::embedded_content_type("/index.html"), "text/html; charset=utf-8");
}

TEST_F(GtkWebviewTest, PageLoadEventsReportStartAndEndWithTheUrl) {
  TestServer server(std::map<std::string, std::string>{{"/page.html", "<!doctype html><title>page</title>"}});
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    const std::string page = server.url("/page.html");
    ASSERT_TRUE(load(*window, page));
    EXPECT_THAT(shell.page_loads,
                ElementsAre(PageLoad{"main", PageLoadEvent::Started, kStartPage},
                            PageLoad{"main", PageLoadEvent::Finished, kStartPage},
                            PageLoad{"main", PageLoadEvent::Started, page},
                            PageLoad{"main", PageLoadEvent::Finished, page}));
    auto url = window->webview().url();
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, page);
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkWebviewTest, NavigationToTextThatIsNotAUrlIsRefused) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto* window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    const std::size_t seen = shell.page_loads.size();
    auto navigated = window->webview().navigate("127.0.0.1:8080/");
    EXPECT_FALSE(navigated);
    auto not_a_url = window->webview().navigate("no scheme here");
    ASSERT_FALSE(not_a_url);
    EXPECT_FALSE(not_a_url.error().empty());
    spin_for(300ms);
    EXPECT_EQ(shell.page_loads.size(), seen) << "nothing was loaded";
    EXPECT_EQ(*window->webview().url(), kStartPage);
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
