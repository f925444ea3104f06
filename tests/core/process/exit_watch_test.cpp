// Watching a child end without collecting it, through a pidfd and through
// the polling fallback alike: the wait wakes when the child ends, a stop
// request wakes it without an end, and the child is still there to collect
// afterwards with its real status.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>

#include "core/process/exit_watch.h"
#include "core/process/spawn.h"
#include "tests/core/process/test_support.h"

namespace kestrimo::process {
namespace {

using namespace std::chrono_literals;
using kestrimo::testing::ScopedChild;
using kestrimo::testing::TempDir;
using kestrimo::testing::run_script;

class ExitWatchTest : public ::testing::TestWithParam<ExitWatch::Mode> {};

TEST_P(ExitWatchTest, WakesWhenTheChildEndsAndLeavesItToCollect) {
  TempDir directory;
  ScopedChild child = run_script("while [ ! -e \"$1/go\" ]; do sleep 0.01; done; exit 4", directory.path().string());
  ExitWatch watch(child->pid(), GetParam());
  EXPECT_EQ(watch.event_driven(), GetParam() == ExitWatch::Mode::Best);
  EXPECT_FALSE(watch.ended());

  std::stop_source never;
  auto waited = std::async(std::launch::async, [&] { return watch.wait(never.get_token()); });
  EXPECT_EQ(waited.wait_for(200ms), std::future_status::timeout);
  kestrimo::testing::write_file(directory / "go", "");
  ASSERT_EQ(waited.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(waited.get());
  EXPECT_TRUE(watch.ended());

  // Not collected by the watch: the owner still reads how it ended.
  auto status = child->try_wait();
  ASSERT_TRUE(status) << status.error();
  ASSERT_TRUE(status->has_value());
  EXPECT_EQ((*status)->describe(), "exit code 4");
}

TEST_P(ExitWatchTest, AStopRequestEndsTheWaitWhileTheChildRuns) {
  ScopedChild child = run_script("exec sleep 600");
  ExitWatch watch(child->pid(), GetParam());
  std::stop_source cancel;
  auto waited = std::async(std::launch::async, [&] { return watch.wait(cancel.get_token()); });
  EXPECT_EQ(waited.wait_for(200ms), std::future_status::timeout);
  cancel.request_stop();
  ASSERT_EQ(waited.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(waited.get());
  EXPECT_FALSE(child->try_wait().value_or(std::nullopt).has_value());

  // Killed and collected by its owner on another thread while a watch
  // waits: the watch wakes all the same.
  ExitWatch second(child->pid(), GetParam());
  std::stop_source never;
  auto woken = std::async(std::launch::async, [&] { return second.wait(never.get_token()); });
  ::kill(child->pid(), SIGKILL);
  ASSERT_TRUE(child->wait());
  ASSERT_EQ(woken.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(woken.get());
}

INSTANTIATE_TEST_SUITE_P(Modes, ExitWatchTest, ::testing::Values(ExitWatch::Mode::Best, ExitWatch::Mode::Polling),
                         [](const auto& info) { return info.param == ExitWatch::Mode::Best ? "Pidfd" : "Polling"; });

}  // namespace
}  // namespace kestrimo::process
