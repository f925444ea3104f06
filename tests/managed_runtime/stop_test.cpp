// Ending real runtimes at exit on the shell's timers: a polite stop, the
// forced stop of the whole group once the grace period has passed on the
// stop's clock (the shell's fake clock here; the real 8 seconds run in
// slow/), an already ended runtime, repeated calls, an exit hold that lasts
// exactly until the runtime has been collected, and the blocking way when
// the loop has ended.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include <sys/wait.h>

#include "managed_runtime/launch.h"
#include "managed_runtime/runtime.h"
#include "managed_runtime/shutdown.h"
#include "tests/managed_runtime/runtime_fixture.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using kestrimo::testing::eventually;
using kestrimo::testing::is_running;
using kestrimo::testing::was_collected;
using testing::running_in_group;
using testing::RuntimeTest;

// True once `pid` has been collected (by the stop); looking does not
// collect it, unlike waitpid.
bool collected(pid_t pid) {
  siginfo_t info{};
  errno = 0;
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

class Stop : public RuntimeTest {
 protected:
  // Launches `fixture_name`, waits for its "running" marker and records the
  // child in RuntimeProcess as `start` would. Returns its pid.
  pid_t launch_recorded(const std::string& fixture_name) {
    use_supervisor(fixture_name);
    auto spawned = spawn_supervisor(app());
    if (!spawned) {
      ADD_FAILURE() << spawned.error();
      return -1;
    }
    const pid_t pid = spawned->child.pid();
    watch_group(pid);
    app().state().manage(std::make_shared<RuntimeProcess>()).store(std::move(spawned->child));
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(data() / "running"); }));
    return pid;
  }

  std::optional<process::Child> recorded_child() { return app().state().try_get<RuntimeProcess>()->take(); }

  // The grace period measured on the shell's clock, which moves only with
  // advance().
  StopTiming on_shell_clock() {
    return StopTiming{.grace = kStopGracePeriod, .now = [&app = app()] { return app.now(); }};
  }

  // A grace period that never ends: only the polite way can end the stop.
  static StopTiming endless_grace() {
    return StopTiming{.grace = kStopGracePeriod, .now = [start = std::chrono::steady_clock::now()] { return start; }};
  }

  // Moves the shell's clock on by poll intervals until the stop is over.
  bool finish_on_timers() {
    return eventually(
        [&] {
          app().advance(kStopPollInterval);
          return app().exit_holds() == 0 && app().timer_count() == 0;
        },
        60s);
  }
};

TEST_F(Stop, WithNothingRecordedDoesNothing) {
  stop(app_handle());
  app().state().manage(std::make_shared<RuntimeProcess>());
  app().deliver_exit_request();
  stop(app_handle());
  EXPECT_FALSE(recorded_child());
  EXPECT_EQ(app().exit_holds(), 0);
  EXPECT_EQ(app().timer_count(), 0);
}

TEST_F(Stop, ARuntimeThatEndsOnSigtermIsCollectedWithoutSigkill) {
  const pid_t pid = launch_recorded("exits_on_term.sh");
  ASSERT_GT(pid, 0);
  app().deliver_exit_request();
  stop(app_handle(), endless_grace());
  EXPECT_FALSE(recorded_child()) << "stop left the child recorded";
  ASSERT_TRUE(finish_on_timers());

  // The trap ran and the exit was its own: a SIGKILL can be neither trapped
  // nor turned into the note.
  EXPECT_EQ(kestrimo::testing::read_file(data() / "terminated"), "terminated\n");
  EXPECT_TRUE(was_collected(pid));
  EXPECT_TRUE(eventually([&] { return running_in_group(pid).empty(); }));
}

TEST_F(Stop, ReturnsAtOnceAndHoldsTheExitUntilTheRuntimeHasBeenCollected) {
  const pid_t pid = launch_recorded("ignores_term_with_children.sh");
  ASSERT_GT(pid, 0);
  ASSERT_GE(running_in_group(pid).size(), 3u) << "the runtime and its two children";
  app().deliver_exit_request();

  stop(app_handle(), on_shell_clock());
  // Nothing slept: the runtime still runs, on a timer, behind one hold.
  EXPECT_TRUE(is_running(pid));
  EXPECT_EQ(app().exit_holds(), 1);
  EXPECT_EQ(app().timer_count(), 1);
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(data() / "term-ignored"); }));

  // One poll interval short of the grace period: still only SIGTERM.
  app().advance(kStopGracePeriod - kStopPollInterval);
  EXPECT_TRUE(is_running(pid));
  EXPECT_EQ(app().exit_holds(), 1);

  // The grace period is over: the whole group is killed, and the hold goes
  // once the runtime has been collected, never before.
  app().advance(kStopPollInterval);
  ASSERT_TRUE(eventually([&] {
    const bool held = app().exit_holds() == 1;
    const bool gone = collected(pid);
    if (held == gone) ADD_FAILURE() << "hold " << held << " while collected " << gone;
    if (held) app().advance(kStopPollInterval);
    return !held;
  }));
  EXPECT_EQ(app().timer_count(), 0);
  // SIGTERM reached the runtime alone; its children heard only the SIGKILL.
  EXPECT_FALSE(std::filesystem::exists(data() / "first.term"));
  EXPECT_FALSE(std::filesystem::exists(data() / "second.term"));
  EXPECT_TRUE(eventually([&] { return running_in_group(pid).empty(); }));
}

TEST_F(Stop, ASecondCallFindsNothingToStop) {
  const pid_t pid = launch_recorded("ignores_term_with_children.sh");
  ASSERT_GT(pid, 0);
  app().deliver_exit_request();
  stop(app_handle(), on_shell_clock());
  stop(app_handle(), on_shell_clock());
  EXPECT_EQ(app().exit_holds(), 1);
  EXPECT_EQ(app().timer_count(), 1);
  ASSERT_TRUE(finish_on_timers());
  EXPECT_TRUE(was_collected(pid));
}

TEST_F(Stop, OutsideAnExitTheRuntimeIsStillEndedOnTheTimer) {
  const pid_t pid = launch_recorded("exits_on_term.sh");
  ASSERT_GT(pid, 0);
  stop(app_handle(), endless_grace());
  EXPECT_EQ(app().exit_holds(), 0);
  ASSERT_TRUE(finish_on_timers());
  EXPECT_TRUE(was_collected(pid));
}

TEST_F(Stop, AfterTheLoopHasEndedTheStopBlocksUntilTheRuntimeIsCollected) {
  const pid_t pid = launch_recorded("ignores_term_with_children.sh");
  ASSERT_GT(pid, 0);
  app().end_loop();
  stop(app_handle(), StopTiming{.grace = 300ms, .now = [] { return std::chrono::steady_clock::now(); }});
  EXPECT_TRUE(was_collected(pid));
  EXPECT_FALSE(std::filesystem::exists(data() / "first.term"));
  EXPECT_TRUE(eventually([&] { return running_in_group(pid).empty(); }));
}

// The blocking steps on their own: where no loop runs.
TEST_F(Stop, EndChildCollectsARuntimeThatEndedByItself) {
  use_supervisor("report.sh");
  auto spawned = spawn_supervisor(app());
  ASSERT_TRUE(spawned) << spawned.error();
  process::Child child = std::move(spawned->child);
  watch_group(child.pid());
  ASSERT_TRUE(eventually([&] { return !is_running(child.pid()); }));

  end_child(child);
  ASSERT_TRUE(child.status());
  EXPECT_TRUE(child.status()->exited()) << child.status()->describe();
  EXPECT_EQ(child.status()->exit_code(), 0);
}

TEST_F(Stop, EndChildKillsTheWholeGroupOfAnUnwillingRuntimeAfterTheGracePeriod) {
  const pid_t pid = launch_recorded("ignores_term_with_children.sh");
  ASSERT_GT(pid, 0);
  auto child = recorded_child();
  ASSERT_TRUE(child);

  const auto started = std::chrono::steady_clock::now();
  end_child(*child, StopTiming{.grace = 400ms, .now = [] { return std::chrono::steady_clock::now(); }});
  EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);

  ASSERT_TRUE(child->status()) << "not collected";
  EXPECT_TRUE(child->status()->signaled() && child->status()->term_signal() == SIGKILL)
      << child->status()->describe();
  EXPECT_TRUE(std::filesystem::exists(data() / "term-ignored"));
  EXPECT_FALSE(std::filesystem::exists(data() / "first.term"));
  EXPECT_FALSE(std::filesystem::exists(data() / "second.term"));
  EXPECT_TRUE(eventually([&] { return running_in_group(pid).empty(); }, 20s));
}

}  // namespace
}  // namespace kestrimo::managed_runtime
