// The real grace period on the real monotonic clock: a runtime that ignores
// SIGTERM is given 8 seconds, then its whole process group is killed, while
// the shell's timers keep turning.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "managed_runtime/launch.h"
#include "managed_runtime/runtime.h"
#include "tests/managed_runtime/runtime_fixture.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using kestrimo::testing::eventually;
using kestrimo::testing::is_running;
using testing::running_in_group;
using testing::RuntimeTest;

class GracePeriod : public RuntimeTest {};

TEST_F(GracePeriod, AfterEightSecondsTheWholeGroupOfAnUnwillingRuntimeIsKilled) {
  use_supervisor("ignores_term_with_children.sh");
  auto spawned = spawn_supervisor(app());
  ASSERT_TRUE(spawned) << spawned.error();
  const pid_t pid = spawned->child.pid();
  watch_group(pid);
  app().state().manage(std::make_shared<RuntimeProcess>()).store(std::move(spawned->child));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(data() / "running"); }));
  ASSERT_GE(running_in_group(pid).size(), 3u);

  app().deliver_exit_request();
  const auto started = std::chrono::steady_clock::now();
  stop(app_handle());
  // The test plays the event loop: the timers fire as real time passes.
  ASSERT_TRUE(eventually(
      [&] {
        app().advance(kStopPollInterval);
        return app().exit_holds() == 0;
      },
      60s));
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_GE(took, 8s);
  EXPECT_TRUE(std::filesystem::exists(data() / "term-ignored"));
  EXPECT_FALSE(std::filesystem::exists(data() / "first.term"));
  EXPECT_FALSE(is_running(pid));
  EXPECT_TRUE(eventually([&] { return running_in_group(pid).empty(); }, 20s))
      << "left running: " << running_in_group(pid).size();
  // The runtime itself was collected by stop.
  EXPECT_TRUE(kestrimo::testing::was_collected(pid));
}

}  // namespace
}  // namespace kestrimo::managed_runtime
