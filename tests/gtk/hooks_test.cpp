// Webview hooks, installed before the webview exists: navigation decisions
// in every frame, refused new windows, titles, page loads and the end of the
// web process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <string>
#include <vector>

#include "display_session.h"
#include "processes.h"
#include "shell_harness.h"
#include "test_server.h"

namespace kestrimo::gtk_test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// The display session is ensured once for the suite, before any test's shell runs; each test then
// gets its own ShellRun and its own hooks.
class HooksTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  // The main window with `hooks` on its webview, loading `url`.
  shell::WindowRef window_with(const shell::AppHandle& app, shell::WebviewHooks hooks, const std::string& url) {
    // Starts from the main webview's standard options and replaces only the hooks and the url, so
    // the label and the other settings stay those of the main webview. The hooks are taken by
    // value and moved in, so the caller's copy is left untouched.
    auto webview = main_webview_options();
    webview.hooks = std::move(hooks);
    webview.url = url;
    return create_window(app, shell, main_window_options(), webview);
  }

  ShellRun shell;
};

TEST_F(HooksTest, DeniedNavigationsDoNotHappenInTheTopFrameOrInSubFrames) {
  TestServer server(std::map<std::string, std::string>{
      {"/top.html", "<!doctype html><a id='deny' href='/denied.html'>x</a><a id='allow' href='/allowed.html'>y</a>"
                    "<iframe src='/frame.html'></iframe>"},
      {"/frame.html", "<!doctype html><a id='deny' href='/denied.html'>x</a><a id='allow' href='/frame2.html'>y</a>"},
      {"/frame2.html", "<!doctype html>frame 2"},
      {"/allowed.html", "<!doctype html>allowed"},
      {"/denied.html", "<!doctype html>denied"},
  });
  std::vector<std::string> asked;
  shell::WebviewHooks hooks;
  // Returning false refuses the navigation. Every URL the hook is asked about is recorded, so the
  // test can count how often the denied page came up.
  hooks.navigation = [&](shell::Webview& webview, const std::string& url) {
    EXPECT_EQ(webview.label(), "main");
    asked.push_back(url);
    return url.find("/denied.html") == std::string::npos;
  };
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = window_with(app, hooks, server.url("/top.html"));
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    // Waits for the iframe's document to load; the `?.` gives undefined instead of throwing while
    // frames[0] does not exist yet.
    ASSERT_TRUE(wait_until([&] { return evaluate(webview, "frames[0]?.document.readyState") == "\"complete\""; }));

    // In the frame: the denied link is asked about and not followed; the
    // allowed one after it is.
    EXPECT_EQ(evaluate(webview, "(frames[0].document.getElementById('deny').click(), 1)"), "1");
    // The allowed click follows the denied one, so once the frame reaches frame2.html the denied
    // navigation has already been decided and not followed.
    EXPECT_EQ(evaluate(webview, "(frames[0].document.getElementById('allow').click(), 1)"), "1");
    EXPECT_TRUE(wait_until([&] { return evaluate(webview, "frames[0].location.pathname") == "\"/frame2.html\""; }));

    // In the top frame likewise.
    EXPECT_EQ(evaluate(webview, "(document.getElementById('deny').click(), 1)"), "1");
    EXPECT_EQ(evaluate(webview, "(document.getElementById('allow').click(), 1)"), "1");
    // Waiting for allowed.html in the top frame likewise puts that load after the denied top-frame
    // click.
    EXPECT_TRUE(wait_for_load(shell, server.url("/allowed.html"), 0));
    // No recorded page load was for denied.html, so the refusal held in both frames.
    for (const auto& load : shell.page_loads) EXPECT_EQ(load.url.find("/denied.html"), std::string::npos);
    // Exactly two asks for denied.html: one from the subframe's link and one from the top frame's.
    EXPECT_THAT(asked, Contains(server.url("/denied.html")).Times(2));
    EXPECT_THAT(asked, Contains(server.url("/frame2.html")));
    EXPECT_THAT(asked, Contains(server.url("/allowed.html")));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(HooksTest, NewWindowsAreRefusedAndReported) {
  TestServer server(std::map<std::string, std::string>{
      {"/page.html", "<!doctype html><a id='blank' target='_blank' href='/popup.html'>x</a>"},
      {"/popup.html", "<!doctype html>popup"},
  });
  std::vector<std::string> requested;
  shell::WebviewHooks hooks;
  // The hook returns nothing; it only records the URL, and the test checks separately that no
  // window came of it.
  hooks.new_window = [&](shell::Webview&, const std::string& url) { requested.push_back(url); };
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = window_with(app, hooks, server.url("/page.html"));
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    EXPECT_EQ(evaluate(webview, "(document.getElementById('blank').click(), 1)"), "1");
    EXPECT_TRUE(wait_until([&] { return requested.size() == 1; }));
    // Refused, window.open evaluates to null in the page.
    EXPECT_EQ(evaluate(webview, "window.open('/opened.html?a=1')"), "null");
    EXPECT_TRUE(wait_until([&] { return requested.size() == 2; }));
    EXPECT_THAT(requested, ElementsAre(server.url("/popup.html"), server.url("/opened.html?a=1")));
    // No window came of either, and the page stayed.
    EXPECT_EQ(g_list_length(gtk_application_get_windows(GTK_APPLICATION(g_application_get_default()))), 1u);
    EXPECT_EQ(webview->url(), Result<std::string>(server.url("/page.html")));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(HooksTest, TitlesAndPageLoadsReachTheWebviewsHooksBeforeTheApplicationsHandler) {
  TestServer server(std::map<std::string, std::string>{{"/page.html", "<!doctype html><title>first</title>"}});
  std::vector<std::string> titles;
  std::vector<std::string> loads;
  shell::WebviewHooks hooks;
  hooks.title_changed = [&](shell::Webview&, const std::string& title) { titles.push_back(title); };
  // shell.page_loads is read at the moment the hook runs. A count of 0 at start and 1 at finish
  // means each event reached this hook before the application's handler recorded it.
  hooks.page_load = [&](shell::Webview&, shell::PageLoadEvent event, const std::string& url) {
    loads.push_back(std::string(event == shell::PageLoadEvent::Started ? "started " : "finished ") + url + " " +
                    std::to_string(shell.page_loads.size()) + " seen by the application");
  };
  auto status = shell.run([&](const shell::AppHandle& app) {
    const std::string page = server.url("/page.html");
    auto window = window_with(app, hooks, page);
    ASSERT_NE(window, nullptr);
    // The page's own title first, so the script's change comes after it.
    ASSERT_TRUE(wait_until([&] { return !titles.empty(); }));
    ASSERT_TRUE(window->main_webview()->evaluate_script("document.title = 'second'"));
    // Checks that titles is not empty before calling back(), because the wait may run before any
    // title has arrived.
    ASSERT_TRUE(wait_until([&] { return !titles.empty() && titles.back() == "second"; }));
    EXPECT_THAT(titles, ElementsAre("first", "second"));
    EXPECT_THAT(loads, ElementsAre("started " + page + " 0 seen by the application",
                                   "finished " + page + " 1 seen by the application"));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(HooksTest, AKilledWebProcessIsReportedAndTheWebviewLoadsAgain) {
  TestServer server(std::map<std::string, std::string>{{"/page.html", "<!doctype html><title>page</title>"}});
  int terminated = 0;
  shell::WebviewHooks hooks;
  hooks.web_process_terminated = [&](shell::Webview& webview) {
    EXPECT_EQ(webview.label(), "main");
    ++terminated;
  };
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = window_with(app, hooks, server.url("/page.html"));
    ASSERT_NE(window, nullptr);
    // If no web process is found, the test stops here: there would be nothing to kill, and the
    // hook would never fire.
    const auto processes = descendants_named(kWebProcess);
    ASSERT_FALSE(processes.empty()) << "no web process under this one";
    // SIGKILL cannot be caught, so the web process ends abruptly instead of shutting down cleanly.
    for (pid_t pid : processes) kill(pid, SIGKILL);
    // The hook may run once per killed process; the test only needs at least one call.
    ASSERT_TRUE(wait_until([&] { return terminated > 0; }));

    // The webview stays and can be navigated again.
    EXPECT_FALSE(window->main_webview()->is_closed());
    // Loading and evaluating again shows that the same webview handle works after its web process
    // died.
    ASSERT_TRUE(load(shell, window->main_webview(), server.url("/page.html")));
    EXPECT_EQ(evaluate(window->main_webview(), "document.title"), "\"page\"");
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
