// Revealing the runtime or the failure in the main window, through the
// in-memory shell.

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "managed_runtime/report.h"
#include "shell/embedded.h"
#include "shell/memory/memory_shell.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using shell::memory::MemoryApp;

// A MemoryApp whose window "main" shows the embedded startup page; the report functions find the
// window under that name.
std::shared_ptr<MemoryApp> app_with_main_window() {
  auto app = std::make_shared<MemoryApp>();
  auto window = app->add_window("main", shell::embedded_url("index.html"));
  if (!window) ADD_FAILURE() << window.error();
  return app;
}

// Parses a test address, recording a parse error as a test failure.
url::Url parsed(std::string_view text) {
  auto address = url::parse(text);
  if (!address) ADD_FAILURE() << address.error();
  return *address;
}

// Runs `work` on a thread other than the test's, which is the main thread.
void from_another_thread(const std::function<void()>& work) { std::thread(work).join(); }

// The text becomes a JSON string literal, with quotes, backslashes, newline and tab escaped and
// non-ASCII kept as is; the optional call does nothing when the page defines no handler.
TEST(FailureScript, PassesTheTextAsAJsonString) {
  EXPECT_EQ(failure_script("plain"), R"(window.kestrimoStartupFailed?.("plain");)");
  EXPECT_EQ(failure_script("say \"hi\" C:\\path\nnext\ttab 启动"),
            R"(window.kestrimoStartupFailed?.("say \"hi\" C:\\path\nnext\ttab 启动");)");
}

// On the main thread nothing is posted: the script runs at once, the paint wait follows, and show
// and focus come only after paint().
TEST(ShowStartupFailure, OnTheMainThreadEvaluatesTheScriptAtOnceThenRevealsOncePainted) {
  auto app = app_with_main_window();
  show_startup_failure(app, "packaged desktop runtime is missing /r/\"node\"");
  auto& window = *app->memory_window("main");
  auto& webview = *window.memory_main_webview();
  EXPECT_EQ(webview.evaluated_scripts,
            std::vector<std::string>{
                R"(window.kestrimoStartupFailed?.("packaged desktop runtime is missing /r/\"node\"");)"});
  // The paint is awaited after the script, so the frame shows the text.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"main.evaluate_script", "main.when_painted"}));
  EXPECT_FALSE(window.visible);
  webview.paint();
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"main.evaluate_script", "main.when_painted", "show", "main.focus"}));
  EXPECT_TRUE(window.visible);
}

// Off the main thread the work is posted, so the window is untouched until run_pending runs
// exactly that one task.
TEST(ShowStartupFailure, FromTheWaitThreadRunsWhenTheMainThreadTakesTheTask) {
  auto app = app_with_main_window();
  from_another_thread([&] { show_startup_failure(app, "late"); });
  auto& window = *app->memory_window("main");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(app->run_pending(), 1);
  EXPECT_EQ(window.memory_main_webview()->evaluated_scripts,
            std::vector<std::string>{R"(window.kestrimoStartupFailed?.("late");)"});
  window.memory_main_webview()->paint();
  EXPECT_TRUE(window.visible);
}

// A failed script does not stop the paint wait or the reveal.
TEST(ShowStartupFailure, RevealsTheWindowEvenWhenTheScriptFails) {
  auto app = app_with_main_window();
  auto& window = *app->memory_window("main");
  window.memory_main_webview()->errors["evaluate_script"] = "page not ready";
  show_startup_failure(app, "anything");
  window.memory_main_webview()->paint();
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"main.evaluate_script", "main.when_painted", "show", "main.focus"}));
  EXPECT_TRUE(window.visible);
}

// The navigation uses the normalised href, with "/" inserted before the query; a successful
// navigation runs no startup script.
TEST(RevealRuntime, NavigatesToTheNormalisedAddressThenRevealsOncePainted) {
  auto app = app_with_main_window();
  from_another_thread([&] { reveal_runtime(app, parsed("http://127.0.0.1:4569?x=1#top")); });
  EXPECT_EQ(app->run_pending_for(5s), 1);
  auto& window = *app->memory_window("main");
  auto& webview = *window.memory_main_webview();
  EXPECT_EQ(webview.navigations, std::vector<std::string>{"http://127.0.0.1:4569/?x=1#top"});
  EXPECT_TRUE(webview.evaluated_scripts.empty());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"main.navigate", "main.when_painted"}));
  EXPECT_FALSE(window.visible);
  webview.paint();
  EXPECT_EQ(window.calls, (std::vector<std::string>{"main.navigate", "main.when_painted", "show", "main.focus"}));
  EXPECT_TRUE(window.visible);
}

// A refused navigation puts the error text, after a fixed prefix, through failure_script, and the
// window stays on the embedded startup page.
TEST(RevealRuntime, ARefusedNavigationShowsItsTextOnTheStartupPageThenReveals) {
  auto app = app_with_main_window();
  auto& window = *app->memory_window("main");
  auto& webview = *window.memory_main_webview();
  webview.errors["navigate"] = "load \"refused\"";
  from_another_thread([&] { reveal_runtime(app, parsed("http://127.0.0.1:4569/")); });
  EXPECT_EQ(app->run_pending_for(5s), 1);
  EXPECT_EQ(webview.evaluated_scripts,
            std::vector<std::string>{
                R"(window.kestrimoStartupFailed?.("无法打开本地 Agent 页面：load \"refused\"");)"});
  webview.paint();
  EXPECT_EQ(window.calls, (std::vector<std::string>{"main.navigate", "main.evaluate_script", "main.when_painted",
                                                    "show", "main.focus"}));
  EXPECT_EQ(webview.current_url(), shell::embedded_url("index.html"));
}

// A page that never draws (or a webview that closes) keeps the window
// hidden no longer than the limit; whichever comes second does nothing.
TEST(Report, TheRevealWaitsForThePaintNoLongerThanTheLimit) {
  // Both entry points share one reveal, with a single paint waiter: hidden at 1ms before the limit
  // and shown at the limit. After the window is hidden again, neither the late paint nor more time
  // shows it a second time.
  struct Case {
    const char* name;
    bool failure;  // show_startup_failure, else reveal_runtime
  };
  for (const Case& c : {Case{"runtime", false}, Case{"failure", true}}) {
    SCOPED_TRACE(c.name);
    auto app = app_with_main_window();
    auto& window = *app->memory_window("main");
    auto& webview = *window.memory_main_webview();
    if (c.failure) {
      show_startup_failure(app, "never painted");
    } else {
      reveal_runtime(app, parsed("http://127.0.0.1:4569/"));
    }
    EXPECT_EQ(webview.paint_waiters(), 1u);
    app->advance(kRevealWithoutPaintAfter - 1ms);
    EXPECT_FALSE(window.visible);
    app->advance(1ms);
    EXPECT_TRUE(window.visible);
    (void)window.hide();
    webview.paint();  // late: the window is not shown a second time
    EXPECT_FALSE(window.visible);
    app->advance(kRevealWithoutPaintAfter * 2);
    EXPECT_FALSE(window.visible);
  }
}

// The mirror case: a paint at half the limit reveals the window, and the timer that fires later
// leaves it hidden.
TEST(Report, APaintBeforeTheLimitRevealsOnceAndTheLimitThenDoesNothing) {
  auto app = app_with_main_window();
  auto& window = *app->memory_window("main");
  reveal_runtime(app, parsed("http://127.0.0.1:4569/"));
  app->advance(kRevealWithoutPaintAfter / 2);
  window.memory_main_webview()->paint();
  EXPECT_TRUE(window.visible);
  (void)window.hide();
  app->advance(kRevealWithoutPaintAfter * 2);
  EXPECT_FALSE(window.visible);
}

// The application began to exit while the page was being drawn: the window,
// hidden for the exit, stays hidden, whether the paint or the limit comes.
TEST(Report, AnExitDuringThePaintKeepsTheWindowHidden) {
  // The stop is requested after the reveal has been set up but before the paint or the limit, and
  // neither of them may show the window.
  for (bool painted : {true, false}) {
    SCOPED_TRACE(painted ? "painted" : "limit");
    auto app = app_with_main_window();
    auto& window = *app->memory_window("main");
    std::stop_source exiting;
    reveal_runtime(app, parsed("http://127.0.0.1:4569/"), exiting.get_token());
    exiting.request_stop();
    if (painted) {
      window.memory_main_webview()->paint();
    } else {
      app->advance(kRevealWithoutPaintAfter);
    }
    EXPECT_FALSE(window.visible);
  }
}

// An exit that comes while a report is on its way to the main thread: the
// window, hidden for the exit, must not come back.
TEST(Report, ATaskWhoseWaitWasCancelledDoesNothing) {
  // Both tasks are queued from another thread and stopped before they run; run_pending still
  // counts them as run, but they touch nothing.
  auto app = app_with_main_window();
  std::stop_source exiting;
  from_another_thread([&] {
    reveal_runtime(app, parsed("http://127.0.0.1:4569/"), exiting.get_token());
    show_startup_failure(app, "too late", exiting.get_token());
  });
  exiting.request_stop();
  EXPECT_EQ(app->run_pending(), 2);
  auto& window = *app->memory_window("main");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(window.visible);
}

// With no main window, both the direct call and the posted task return without acting, and no
// window named "main" is created.
TEST(Report, WithoutAMainWebviewNothingHappens) {
  auto app = std::make_shared<MemoryApp>();
  show_startup_failure(app, "no window");
  from_another_thread([&] { reveal_runtime(app, parsed("http://127.0.0.1:4569/")); });
  EXPECT_EQ(app->run_pending(), 1);
  EXPECT_EQ(app->window("main"), nullptr);
}

// After end_loop, no task runs, the main-thread call does nothing either, and the use count of 1
// shows that each dropped task released its copy of the handle.
TEST(Report, TasksPostedAfterTheLoopEndedAreDroppedWithTheirHandles) {
  auto app = app_with_main_window();
  app->end_loop();
  from_another_thread([&] {
    reveal_runtime(app, parsed("http://127.0.0.1:4569/"));
    show_startup_failure(app, "too late");
  });
  show_startup_failure(app, "too late on the main thread");
  EXPECT_EQ(app->run_pending(), 0);
  auto& window = *app->memory_window("main");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(window.visible);
  // No task kept its clone of the handle alive.
  EXPECT_EQ(app.use_count(), 1);
}

}  // namespace
}  // namespace kestrimo::managed_runtime
