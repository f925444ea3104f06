// Collecting children and signalling them and their process groups.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/process/spawn.h"
#include "tests/core/process/test_support.h"

namespace kestrimo::process {
namespace {

using kestrimo::testing::eventually;
using kestrimo::testing::is_running;
using kestrimo::testing::read_file;
using kestrimo::testing::ScopedChild;
using kestrimo::testing::TempDir;
using kestrimo::testing::run_script;

TEST(Child, TryWaitAnswersNothingWhileRunningThenTheCollectedStatus) {
  TempDir directory;
  // The script spins until a file named go appears and then exits 3, so the test decides when the
  // child ends.
  ScopedChild child = run_script("while [ ! -e \"$1/go\" ]; do sleep 0.01; done; exit 3",
                                 directory.path().string());
  // try_wait yields an error for an OS failure and otherwise an optional status, empty while the
  // child runs; status() stays empty until a collection has recorded one.
  auto running = child->try_wait();
  ASSERT_TRUE(running) << running.error();
  EXPECT_FALSE(running->has_value());
  EXPECT_FALSE(child->status());

  kestrimo::testing::write_file(directory / "go", "");
  // value_or(std::nullopt) counts an error as not ended yet, so polling goes on until eventually's
  // deadline.
  ASSERT_TRUE(eventually([&] { return child->try_wait().value_or(std::nullopt).has_value(); }));
  ASSERT_TRUE(child->status());
  EXPECT_TRUE(child->status()->exited());
  EXPECT_EQ(child->status()->exit_code(), 3);
  // Once collected, the recorded status answers; the OS no longer knows the pid.
  auto again = child->wait();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->exit_code(), 3);
}

TEST(Child, WaitBlocksUntilTheChildEndsAndDecodesASignal) {
  // exec makes sleep the child itself, so the signal ends the process being waited for rather than
  // a shell.
  ScopedChild child = run_script("exec sleep 30");
  ASSERT_TRUE(send_signal(child->pid(), SIGKILL));
  auto status = child->wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(status->signaled());
  EXPECT_FALSE(status->exited());
  EXPECT_EQ(status->term_signal(), SIGKILL);
  // describe gives "signal N" for a signal end, where an exit reads "exit code N".
  EXPECT_EQ(status->describe(), "signal 9");
}

TEST(Child, CollectingAProcessThatIsNotOurChildFailsWithTheOsText) {
  // The test runner's parent is not its child, so both calls fail with the text for ECHILD.
  Child stranger(::getppid());
  auto checked = stranger.try_wait();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "No child processes");
  auto waited = stranger.wait();
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error(), "No child processes");
}

TEST(Signals, AGroupSignalReachesTheChildrenOfTheChild) {
  // The killed grandchild is orphaned; collect it here rather than leave a
  // zombie.
  kestrimo::testing::adopt_orphans();
  TempDir directory;
  // The grandchild runs in the background, and its pid reaches the test through a file in the
  // temporary directory.
  ScopedChild child = run_script("sleep 30 & echo $! > \"$1/grandchild\"; wait",
                                 directory.path().string());
  // The file can exist but be empty before echo has written to it, so the wait is for content, not
  // existence.
  ASSERT_TRUE(eventually([&] { return !read_file(directory / "grandchild").empty(); }));
  const pid_t grandchild = std::stoi(read_file(directory / "grandchild"));
  ASSERT_TRUE(is_running(grandchild));

  // This reaches the grandchild because spawn makes the child the leader of a group whose id is
  // its pid.
  ASSERT_TRUE(send_signal_to_group(child->pid(), SIGKILL));
  ASSERT_TRUE(child->wait());
  EXPECT_TRUE(eventually([&] { return !is_running(grandchild); }));
  // The killed grandchild, adopted by this process, is collected here.
  kestrimo::testing::collect_all_children();
}

TEST(Signals, RefuseIdsThatWouldReachTheCallerOrEveryProcess) {
  // Signal 0 only checks; without the guard kill(0, 0) and kill(-1, 0)
  // would succeed, and with a real signal would hit the test runner.
  EXPECT_FALSE(send_signal(0, 0));
  EXPECT_FALSE(send_signal(-1, 0));
  EXPECT_FALSE(send_signal_to_group(0, 0));
  // Group 1 is refused as well, because signalling group 1 would mean kill(-1, ...), which reaches
  // every process.
  EXPECT_FALSE(send_signal_to_group(1, 0));
  // The caller's own pid and group are accepted with signal 0, so the guard turns away only the
  // special ids.
  EXPECT_TRUE(send_signal(::getpid(), 0));
  EXPECT_TRUE(send_signal_to_group(::getpgrp(), 0));
}

TEST(Signals, ReportTheOsTextForAGoneProcess) {
  // Once wait has collected the child, its pid no longer exists, so kill fails with the text for
  // ESRCH.
  ScopedChild child = run_script("exit 0");
  ASSERT_TRUE(child->wait());
  auto sent = send_signal(child->pid(), SIGTERM);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), "No such process");
}

}  // namespace
}  // namespace kestrimo::process
