// Revealing the runtime or the failure in the main window, through the
// in-memory shell.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "managed_runtime/report.h"
#include "shell/memory/memory_shell.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using shell::memory::MemoryApp;

std::shared_ptr<MemoryApp> app_with_main_window() {
  auto app = std::make_shared<MemoryApp>();
  auto window = app->create_window(config::app_config().windows[0], {});
  if (!window) ADD_FAILURE() << window.error();
  return app;
}

url::Url parsed(std::string_view text) {
  auto address = url::parse(text);
  if (!address) ADD_FAILURE() << address.error();
  return *address;
}

// Runs `work` on a thread other than the test's, which is the main thread.
void from_another_thread(const std::function<void()>& work) { std::thread(work).join(); }

const std::vector<std::string> kRevealCalls = {"show", "webview.focus"};

TEST(FailureScript, PassesTheTextAsAJsonString) {
  EXPECT_EQ(failure_script("plain"), R"(window.kestrimoStartupFailed?.("plain");)");
  EXPECT_EQ(failure_script("say \"hi\" C:\\path\nnext\ttab 启动"),
            R"(window.kestrimoStartupFailed?.("say \"hi\" C:\\path\nnext\ttab 启动");)");
}

TEST(ShowStartupFailure, OnTheMainThreadEvaluatesTheScriptAtOnceThenReveals) {
  auto app = app_with_main_window();
  show_startup_failure(app, "packaged desktop runtime is missing /r/\"node\"");
  auto& window = *app->window("main");
  EXPECT_EQ(window.webview().evaluated_scripts,
            std::vector<std::string>{
                R"(window.kestrimoStartupFailed?.("packaged desktop runtime is missing /r/\"node\"");)"});
  EXPECT_EQ(window.calls, (std::vector<std::string>{"webview.evaluate", "show", "webview.focus"}));
  EXPECT_TRUE(window.visible);
}

TEST(ShowStartupFailure, FromTheWaitThreadRunsWhenTheMainThreadTakesTheTask) {
  auto app = app_with_main_window();
  from_another_thread([&] { show_startup_failure(app, "late"); });
  auto& window = *app->window("main");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(app->run_pending(), 1);
  EXPECT_EQ(window.webview().evaluated_scripts,
            std::vector<std::string>{R"(window.kestrimoStartupFailed?.("late");)"});
  EXPECT_TRUE(window.visible);
}

TEST(ShowStartupFailure, RevealsTheWindowEvenWhenTheScriptFails) {
  auto app = app_with_main_window();
  auto& window = *app->window("main");
  window.webview().evaluate_error = "page not ready";
  show_startup_failure(app, "anything");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"webview.evaluate", "show", "webview.focus"}));
}

TEST(RevealRuntime, NavigatesToTheNormalisedAddressThenReveals) {
  auto app = app_with_main_window();
  from_another_thread([&] { reveal_runtime(app, parsed("http://127.0.0.1:4569?x=1#top")); });
  EXPECT_EQ(app->run_pending_for(5s), 1);
  auto& window = *app->window("main");
  EXPECT_EQ(window.webview().navigations, std::vector<std::string>{"http://127.0.0.1:4569/?x=1#top"});
  EXPECT_TRUE(window.webview().evaluated_scripts.empty());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"webview.navigate", "show", "webview.focus"}));
}

TEST(RevealRuntime, ARefusedNavigationShowsItsTextOnTheStartupPageThenReveals) {
  auto app = app_with_main_window();
  auto& window = *app->window("main");
  window.webview().navigate_error = "load \"refused\"";
  from_another_thread([&] { reveal_runtime(app, parsed("http://127.0.0.1:4569/")); });
  EXPECT_EQ(app->run_pending_for(5s), 1);
  EXPECT_EQ(window.webview().evaluated_scripts,
            std::vector<std::string>{
                R"(window.kestrimoStartupFailed?.("无法打开本地 Agent 页面：load \"refused\"");)"});
  EXPECT_EQ(window.calls, (std::vector<std::string>{"webview.navigate", "webview.evaluate", "show",
                                                    "webview.focus"}));
  EXPECT_EQ(*window.webview().url(), config::embedded_url("index.html"));
}

TEST(Report, WithoutAMainWebviewNothingHappens) {
  auto app = std::make_shared<MemoryApp>();
  show_startup_failure(app, "no window");
  from_another_thread([&] { reveal_runtime(app, parsed("http://127.0.0.1:4569/")); });
  EXPECT_EQ(app->run_pending(), 1);
  EXPECT_EQ(app->window("main"), nullptr);
}

TEST(Report, TasksPostedAfterTheLoopEndedAreDroppedWithTheirHandles) {
  auto app = app_with_main_window();
  app->end_loop();
  from_another_thread([&] {
    reveal_runtime(app, parsed("http://127.0.0.1:4569/"));
    show_startup_failure(app, "too late");
  });
  show_startup_failure(app, "too late on the main thread");
  EXPECT_EQ(app->run_pending(), 0);
  auto& window = *app->window("main");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(window.visible);
  // No task kept its clone of the handle alive.
  EXPECT_EQ(app.use_count(), 1);
}

}  // namespace
}  // namespace kestrimo::managed_runtime
