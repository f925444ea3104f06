// Ending real runtimes: polite stop, forced stop of the whole group after the
// grace period (shortened here; the real 8 seconds run in slow/), an already
// ended runtime, and repeated calls.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "managed_runtime/launch.h"
#include "managed_runtime/runtime.h"
#include "managed_runtime/shutdown.h"
#include "tests/managed_runtime/runtime_fixture.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using kestrimo::testing::eventually;
using kestrimo::testing::is_running;
using testing::running_in_group;
using testing::RuntimeTest;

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

  std::optional<process::Child> recorded_child() {
    return app().state().try_get<RuntimeProcess>()->take();
  }
};

TEST_F(Stop, WithNothingRecordedDoesNothing) {
  stop(app_handle());
  app().state().manage(std::make_shared<RuntimeProcess>());
  stop(app_handle());
  EXPECT_FALSE(recorded_child());
}

TEST_F(Stop, ARuntimeThatEndsOnSigtermIsCollectedWithoutSigkill) {
  const pid_t pid = launch_recorded("exits_on_term.sh");
  ASSERT_GT(pid, 0);
  const auto started = std::chrono::steady_clock::now();
  stop(app_handle());
  const auto took = std::chrono::steady_clock::now() - started;

  // The trap ran and the exit was its own: a SIGKILL can be neither trapped
  // nor turned into exit code 0.
  EXPECT_EQ(kestrimo::testing::read_file(data() / "terminated"), "terminated\n");
  EXPECT_LT(took, 300ms);
  EXPECT_FALSE(is_running(pid));
  EXPECT_TRUE(running_in_group(pid).empty());
  EXPECT_FALSE(recorded_child()) << "stop left the child recorded";
}

TEST_F(Stop, ARuntimeThatEndedByItselfIsCollectedAtOnce) {
  use_supervisor("report.sh");
  auto spawned = spawn_supervisor(app());
  ASSERT_TRUE(spawned) << spawned.error();
  process::Child child = std::move(spawned->child);
  watch_group(child.pid());
  ASSERT_TRUE(eventually([&] { return !is_running(child.pid()); }));

  const auto started = std::chrono::steady_clock::now();
  end_child(child);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 50ms);
  ASSERT_TRUE(child.status());
  EXPECT_TRUE(child.status()->exited()) << child.status()->describe();
  EXPECT_EQ(child.status()->exit_code(), 0);
}

TEST_F(Stop, ASecondCallFindsNothingToStop) {
  const pid_t pid = launch_recorded("exits_on_term.sh");
  ASSERT_GT(pid, 0);
  stop(app_handle());
  EXPECT_FALSE(is_running(pid));
  const auto started = std::chrono::steady_clock::now();
  stop(app_handle());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10ms);
  EXPECT_FALSE(recorded_child());
}

TEST_F(Stop, ARuntimeThatIgnoresSigtermLosesItsWholeGroupAfterTheGracePeriod) {
  const pid_t pid = launch_recorded("ignores_term_with_children.sh");
  ASSERT_GT(pid, 0);
  ASSERT_GE(running_in_group(pid).size(), 3u) << "the runtime and its two children";
  auto child = recorded_child();
  ASSERT_TRUE(child);

  const auto started = std::chrono::steady_clock::now();
  end_child(*child, 400ms);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_GE(took, 400ms);
  ASSERT_TRUE(child->status()) << "not collected";
  EXPECT_TRUE(child->status()->signaled() && child->status()->term_signal() == SIGKILL)
      << child->status()->describe();
  // SIGTERM reached the runtime alone; its children heard only the SIGKILL.
  EXPECT_TRUE(std::filesystem::exists(data() / "term-ignored"));
  EXPECT_FALSE(std::filesystem::exists(data() / "first.term"));
  EXPECT_FALSE(std::filesystem::exists(data() / "second.term"));
  EXPECT_TRUE(eventually([&] { return running_in_group(pid).empty(); }, 2s));
}

}  // namespace
}  // namespace kestrimo::managed_runtime
