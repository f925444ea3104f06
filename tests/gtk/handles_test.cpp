// Window and webview handles: any thread may call them (the work runs on the
// main thread), closed objects answer with the closed messages instead of
// dangling, and once the loop has ended every call fails without waiting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

std::string error_of(const Status& status) { return status ? "ok" : status.error(); }
template <class T>
std::string error_of(const Result<T>& result) {
  return result ? "ok" : result.error();
}

class HandlesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  // Runs `work` on a thread of its own while the main loop keeps turning, so
  // the thread's calls can be served.
  static void on_another_thread(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::thread thread([&] {
      work();
      done = true;
    });
    EXPECT_TRUE(wait_until([&] { return done.load(); }));
    thread.join();
  }

  ShellRun shell;
};

TEST_F(HandlesTest, CallsFromOtherThreadsAreCarriedOutOnTheMainThread) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    Status moved, titled;
    Result<std::string> url = fail("not asked");
    on_another_thread([&] {
      moved = window->set_frame({120, 90, 1100, 720});
      url = window->main_webview()->url();
      titled = window->main_webview()->evaluate_script("document.title = 'from a thread'");
    });
    EXPECT_EQ(error_of(moved), "ok");
    EXPECT_EQ(url, Result<std::string>(kStartPage));
    EXPECT_EQ(error_of(titled), "ok");
    EXPECT_TRUE(wait_until([&] { return xwininfo(native_window(window)).find("Width: 1100") != std::string::npos; }));
    EXPECT_TRUE(wait_until([&] { return evaluate(window->main_webview(), "document.title") == "\"from a thread\""; }));

    // As the in-app browser opens a view: from the task pool, a child webview
    // created and hidden, found by its label from any thread.
    std::atomic<bool> opened = false;
    std::string outcome = "not run";
    ASSERT_TRUE(app->spawn_task([&] {
      shell::WebviewOptions options;
      options.label = "pooled";
      options.url = "about:blank";
      auto child = window->add_child_webview(options, {-10000, -10000}, {1, 1});
      outcome = child ? error_of((*child)->hide()) : child.error();
      opened = true;
    }));
    ASSERT_TRUE(wait_until([&] { return opened.load(); }));
    EXPECT_EQ(outcome, "ok");
    shell::WebviewRef found;
    on_another_thread([&] { found = app->webview("pooled"); });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->is_visible(), Result<bool>(false));
    EXPECT_EQ(found->window().value_or(nullptr), window);
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(HandlesTest, HandlesOfClosedWebviewsAndWindowsFailWithTheClosedMessages) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    shell::WebviewOptions options;
    options.label = "child";
    options.url = kStartPage;
    auto child = window->add_child_webview(options, {0, 0}, {300, 200});
    ASSERT_TRUE(child) << child.error();
    shell::WebviewRef webview = *child;
    ASSERT_TRUE(wait_for_load(shell, kStartPage, 0, "child"));

    // An evaluation still running when the webview goes hears of it.
    std::optional<Result<std::string>> pending;
    webview->evaluate_script_with_result("const end = Date.now() + 300; while (Date.now() < end) {} 1",
                                         [&](Result<std::string> result) { pending = std::move(result); });
    ASSERT_TRUE(webview->close());
    EXPECT_TRUE(webview->is_closed());
    EXPECT_EQ(app->webview("child"), nullptr);
    ASSERT_TRUE(wait_until([&] { return pending.has_value(); }));
    EXPECT_EQ(error_of(*pending), shell::kClosedWebview);
    EXPECT_EQ(error_of(webview->url()), shell::kClosedWebview);
    EXPECT_EQ(error_of(webview->bounds()), shell::kClosedWebview);
    EXPECT_EQ(error_of(webview->window()), shell::kClosedWebview);
    EXPECT_EQ(error_of(webview->close()), "ok") << "closing twice is no error";
    std::string from_thread;
    on_another_thread([&] { from_thread = error_of(webview->show()); });
    EXPECT_EQ(from_thread, shell::kClosedWebview);
    std::optional<Result<std::string>> late;
    webview->evaluate_script_with_result("1", [&](Result<std::string> result) { late = std::move(result); });
    ASSERT_TRUE(wait_until([&] { return late.has_value(); }));
    EXPECT_EQ(error_of(*late), shell::kClosedWebview);

    // A window destroyed from outside is closed for its handles too (and,
    // for the user, the application's window was closed).
    auto main = window->main_webview();
    std::vector<std::string> heard;
    auto subscription = window->subscribe([&](const shell::WindowEvent& event) {
      if (event.kind == shell::WindowEvent::Kind::WillClose) heard.push_back("will close, open: " + error_of(main->url()));
    });
    gtk_widget_destroy(GTK_WIDGET(native_window(window)));
    EXPECT_THAT(heard, testing::ElementsAre("will close, open: ok")) << "told before its webviews went";
    EXPECT_TRUE(window->is_closed());
    EXPECT_TRUE(main->is_closed());
    EXPECT_EQ(app->window("main"), nullptr);
    EXPECT_EQ(app->webview("main"), nullptr);
    EXPECT_EQ(error_of(window->show()), shell::kClosedWindow);
    EXPECT_EQ(error_of(window->frame()), shell::kClosedWindow);
    EXPECT_EQ(error_of(window->add_child_webview(options, {0, 0}, {1, 1})), shell::kClosedWindow);
    EXPECT_EQ(error_of(main->evaluate_script("1")), shell::kClosedWebview);
    on_another_thread([&] { from_thread = error_of(window->state()); });
    EXPECT_EQ(from_thread, shell::kClosedWindow);
    EXPECT_TRUE(wait_until([&] { return shell.exit_requested(); }));

    // The label is free again; the old handles stay closed.
    auto again = app->create_window(main_window_options(), main_webview_options());
    ASSERT_TRUE(again) << again.error();
    EXPECT_NE(*again, window);
    EXPECT_EQ(app->window("main"), *again);
    EXPECT_TRUE(window->is_closed());
    EXPECT_TRUE((*again)->show());
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(HandlesTest, OnceTheLoopHasEndedEveryCallFailsWithoutWaiting) {
  shell::WindowRef window;
  std::string at_exit;
  std::atomic<bool> worker_ended = false;
  std::string worker_last;
  shell.on_run_event = [&](const shell::RunEvent& event) {
    if (event.kind == shell::RunEvent::Kind::Exit) at_exit = error_of(window->show());
  };
  auto status = shell.run_with_setup([&](const shell::AppHandle& app) -> Status {
    window = create_main_window(app, shell);
    if (!window) return fail("the main window was not created");
    // A pool task that keeps asking the window until the answer is no: the
    // end of the loop must not leave it waiting for the main thread, or the
    // exit (which joins the pool) would hang. The exit is asked for by the
    // task itself once it runs, since the pool drops tasks not yet started.
    return app->spawn_task([&, app, window = window] {
      (void)app->post_to_main([app] { app->request_exit(); });
      for (;;) {
        auto state = window->state();
        if (!state) {
          worker_last = state.error();
          break;
        }
      }
      worker_ended = true;
    });
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(worker_ended);
  EXPECT_EQ(worker_last, shell::kLoopEnded);
  EXPECT_EQ(at_exit, shell::kLoopEnded);
  EXPECT_TRUE(window->is_closed());

  std::string from_thread;
  std::optional<Result<std::string>> evaluated;
  std::thread([&] {
    from_thread = error_of(window->frame());
    window->main_webview()->evaluate_script_with_result("1", [&](Result<std::string> result) { evaluated = result; });
  }).join();
  EXPECT_EQ(from_thread, shell::kLoopEnded);
  ASSERT_TRUE(evaluated.has_value()) << "answered on the calling thread, as nothing runs the main thread any more";
  EXPECT_EQ(error_of(*evaluated), shell::kLoopEnded);
  EXPECT_EQ(error_of(window->main_webview()->url()), shell::kLoopEnded);
}

}  // namespace
}  // namespace kestrimo::gtk_test
