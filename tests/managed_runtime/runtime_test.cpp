// `start` from end to end on the in-memory shell: a runtime that becomes
// ready is shown in the main window and stopped at exit; a launch failure
// reaches the startup page during the setup step and leaves nothing to stop;
// an exit during start-up neither waits for the runtime nor reveals late.

#include <gtest/gtest.h>

#include <chrono>

#include "managed_runtime/runtime.h"
#include "tests/managed_runtime/runtime_fixture.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using kestrimo::testing::eventually;
using kestrimo::testing::is_running;
using kestrimo::testing::read_file;
using kestrimo::testing::was_collected;
using testing::RuntimeTest;

class Start : public RuntimeTest {
 protected:
  // The test's own references: the fixture's and the one in hand.
  long references_held_here() { return 2; }
  pid_t recorded_pid() {
    EXPECT_TRUE(eventually([&] { return !read_file(data() / "pid").empty(); }));
    const pid_t pid = std::stoi(read_file(data() / "pid"));
    watch_group(pid);
    return pid;
  }
  // Drives the shell's clock until no exit hold is left.
  bool run_exit_to_the_end() {
    return eventually(
        [&] {
          app().advance(kStopPollInterval);
          return app().exit_holds() == 0 && app().timer_count() == 0;
        },
        60s);
  }
};

TEST_F(Start, ShowsTheReadyRuntimeAndStopsItAtExit) {
  use_supervisor("ready.sh");
  start(app_handle());
  ASSERT_TRUE(app().state().try_get<RuntimeProcess>());
  const pid_t pid = recorded_pid();
  // The window stays hidden until the wait thread's task has run.
  EXPECT_FALSE(main_window().visible);

  ASSERT_TRUE(eventually([&] { return app().run_pending() > 0; }));
  EXPECT_EQ(main_webview().navigations, std::vector<std::string>{"http://127.0.0.1:4569/"});
  EXPECT_TRUE(main_webview().evaluated_scripts.empty());
  // Shown once the runtime's page has drawn.
  EXPECT_FALSE(main_window().visible);
  main_webview().paint();
  EXPECT_TRUE(main_window().visible);

  // The exit request and the exit both stop; the first one ends the runtime.
  app().deliver_exit_request();
  stop(app_handle());
  ASSERT_TRUE(run_exit_to_the_end());
  EXPECT_FALSE(is_running(pid));
  EXPECT_TRUE(was_collected(pid));
  stop(app_handle());
  EXPECT_EQ(app().timer_count(), 0);
}

TEST_F(Start, ALaunchFailureReachesTheStartupPageOnceDuringSetup) {
  std::filesystem::remove_all(resources() / "taskboard");
  start(app_handle());
  // Already done when start returns: it ran on the main thread.
  EXPECT_EQ(main_webview().evaluated_scripts,
            std::vector<std::string>{R"(window.kestrimoStartupFailed?.("packaged desktop runtime is missing )" +
                                     (resources() / "taskboard").string() + "\");"});
  main_webview().paint();
  EXPECT_TRUE(main_window().visible);
  EXPECT_EQ(app().run_pending_for(300ms), 0);
  EXPECT_EQ(main_webview().evaluated_scripts.size(), 1u);

  // The state was registered anyway, and holds nothing to stop.
  auto* runtime = app().state().try_get<RuntimeProcess>();
  ASSERT_NE(runtime, nullptr);
  app().deliver_exit_request();
  stop(app_handle());
  EXPECT_EQ(app().exit_holds(), 0);
  EXPECT_EQ(app().timer_count(), 0);
  EXPECT_FALSE(runtime->take());
}

TEST_F(Start, AnExitBeforeTheRuntimeIsReadyEndsTheWaitAndRevealsNothing) {
  use_supervisor("never_ready.sh");
  const auto app_in_hand = app_handle();
  start(app_in_hand);
  // The wait thread holds a clone of the handle while it waits.
  ASSERT_GT(app_in_hand.use_count(), references_held_here());

  app().deliver_exit_request();
  stop(app_in_hand);
  // Well before the ready deadline of 120 s, the wait has given up.
  EXPECT_TRUE(eventually([&] { return app_in_hand.use_count() == references_held_here(); }, 60s));
  ASSERT_TRUE(run_exit_to_the_end());
  EXPECT_EQ(app().run_pending(), 0);
  EXPECT_FALSE(main_window().visible);
  EXPECT_TRUE(main_webview().evaluated_scripts.empty());
}

TEST_F(Start, AReadyReportStillQueuedWhenTheExitComesIsDropped) {
  use_supervisor("ready.sh");
  start(app_handle());
  const pid_t pid = recorded_pid();
  ASSERT_TRUE(eventually([&] { return app().queued() == 1; }));

  app().deliver_exit_request();
  stop(app_handle());
  EXPECT_EQ(app().run_pending(), 1);
  EXPECT_TRUE(main_webview().navigations.empty());
  EXPECT_FALSE(main_window().visible);
  ASSERT_TRUE(run_exit_to_the_end());
  EXPECT_TRUE(was_collected(pid));
}

}  // namespace
}  // namespace kestrimo::managed_runtime
