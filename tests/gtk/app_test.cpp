// The application object on GTK: main-thread posting, timers, the task pool
// and the system URL opener.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;

// SetUpTestSuite calls ensure_display_session once before any test of the suite; each test gets
// its own ShellRun.
class GtkAppTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  ShellRun shell;
};

TEST_F(GtkAppTest, TasksPostedFromAnotherThreadRunOnTheMainThreadInOrder) {
  std::vector<int> ran;
  bool all_on_main = true;
  auto status = shell.run([&](const shell::AppHandle& app) {
    const auto main_thread = std::this_thread::get_id();
    std::atomic<int> refused = 0;
    std::thread poster([&] {
      for (int i = 0; i < 50; ++i) {
        auto posted = app->post_to_main([&, i] {
          ran.push_back(i);
          all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
        });
        if (!posted) ++refused;
      }
    });
    // Joining first means all 50 posts have returned; ran is still empty because this thread,
    // which turns the loop, has not turned it yet.
    poster.join();
    EXPECT_TRUE(ran.empty()) << "queued, not run on the posting thread";
    // Queued tasks can run only while this wait lets the loop turn.
    EXPECT_TRUE(wait_until([&] { return ran.size() == 50; }));
    EXPECT_EQ(refused, 0);
  });
  ASSERT_TRUE(status) << status.error();
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_THAT(ran, ElementsAreArray(expected));
  EXPECT_TRUE(all_on_main);
}

TEST_F(GtkAppTest, TaskPostedOnTheMainThreadRunsAtOnce) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    bool ran = false;
    ASSERT_TRUE(app->post_to_main([&] { ran = true; }));
    EXPECT_TRUE(ran);
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkAppTest, PostingFailsOnceTheLoopHasEndedAndQueuedTasksAreDroppedUnrun) {
  shell::AppHandle kept;
  bool queued_ran = false;
  auto queued_capture = std::make_shared<int>(0);
  std::vector<std::string> refusals_at_exit;
  shell.on_run_event = [&](const shell::RunEvent& event) {
    // A task queued here from another thread must be dropped when the loop ends, and a post at
    // Exit must already be refused with kLoopEnded.
    if (event.kind == shell::RunEvent::Kind::ExitRequested) {
      // Queued now from another thread; the loop ends before it can run.
      std::thread([&, capture = queued_capture] {
        (void)kept->post_to_main([&, capture] { queued_ran = true; });
      }).join();
    }
    if (event.kind == shell::RunEvent::Kind::Exit) {
      // Even an empty task posted from the main thread is refused at Exit; the error text is kept
      // to compare with shell::kLoopEnded.
      auto posted = kept->post_to_main([] {});
      refusals_at_exit.push_back(posted ? "accepted" : posted.error());
    }
  };
  auto status = shell.run([&](const shell::AppHandle& app) { kept = app; });
  ASSERT_TRUE(status) << status.error();

  EXPECT_FALSE(queued_ran);
  // A use_count of 1 means only queued_capture is left: the copy held by the dropped task's lambda
  // was released.
  EXPECT_EQ(queued_capture.use_count(), 1) << "the dropped task was destroyed";
  EXPECT_THAT(refusals_at_exit, ElementsAreArray({std::string(shell::kLoopEnded)}));

  auto capture = std::make_shared<int>(0);
  bool ran = false;
  // After run has returned, posts from another thread and from this one are both refused, and
  // neither refused lambda keeps its copy of the capture.
  std::thread([&] {
    auto posted = kept->post_to_main([&, capture] { ran = true; });
    EXPECT_FALSE(posted);
  }).join();
  auto posted_here = kept->post_to_main([&, capture] { ran = true; });
  EXPECT_FALSE(posted_here);
  EXPECT_FALSE(ran);
  EXPECT_EQ(capture.use_count(), 1);
}

TEST_F(GtkAppTest, TaskPoolRunsOffTheMainThreadAndIsJoinedAtExit) {
  std::atomic<bool> finished = false;
  std::atomic<bool> off_main = false;
  shell::AppHandle kept;
  auto status = shell.run([&](const shell::AppHandle& app) {
    kept = app;
    const auto main_thread = std::this_thread::get_id();
    std::atomic<bool> started = false;
    // The task sleeps 300 ms after signalling its start, so the body returns and the application
    // starts to quit while it still runs.
    ASSERT_TRUE(app->spawn_task([&, main_thread] {
      off_main = std::this_thread::get_id() != main_thread;
      started = true;
      std::this_thread::sleep_for(300ms);
      finished = true;
    }));
    ASSERT_TRUE(wait_until([&] { return started.load(); }));
    // The application quits now, with the task still running.
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(off_main);
  // finished can be true here only if the exit waited for the pool thread before run returned.
  EXPECT_TRUE(finished) << "the exit waited for the task in progress";
  EXPECT_FALSE(kept->spawn_task([] {}));
}

TEST_F(GtkAppTest, OpensUrlsWithTheUsersDefaultHandler) {
  // A handler for a scheme of the test's own, registered the XDG way in the
  // test's private home: this program in its --record-url mode.
  const std::filesystem::path data = std::getenv("XDG_DATA_HOME");
  const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path record = data / "opened.txt";
  std::filesystem::create_directories(data / "applications");
  std::filesystem::create_directories(config);
  // The desktop entry's Exec line points back at this test binary, found through /proc/self/exe,
  // so the handler launched for the scheme is this program.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::ofstream(data / "applications" / "kestrimo-test-opener.desktop")
      << "[Desktop Entry]\nType=Application\nName=Opener\nExec=" << self
      << " --record-url %u\nMimeType=x-scheme-handler/kestrimo-test;\n";
  std::ofstream(config / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/kestrimo-test=kestrimo-test-opener.desktop\n";
  // Set before run, so a process launched from here inherits it.
  setenv("KESTRIMO_TEST_RECORD", record.c_str(), 1);

  auto status = shell.run([&](const shell::AppHandle& app) {
    // The query carries an escaped space, so the line comparison below shows the handler received
    // the URL unaltered.
    const std::string url = "kestrimo-test://auth/entry?state=a%20b&x=1";
    std::vector<Status> outcomes;
    // The callback tells only whether the launch started; what the handler did is checked through
    // the file.
    app->open_url(url, [&](Status started) { outcomes.push_back(started); });
    ASSERT_TRUE(wait_until([&] { return outcomes.size() == 1; }));
    EXPECT_TRUE(outcomes[0]) << outcomes[0].error();
    EXPECT_TRUE(wait_until([&] {
      std::ifstream in(record);
      std::string line;
      // getline fails while the file is missing or empty, so this keeps polling until the handler
      // has written its line.
      return std::getline(in, line) && line == url;
    }));

    // From another thread, for a scheme nobody handles: the refusal still
    // arrives on the main thread.
    const auto main_thread = std::this_thread::get_id();
    bool refused_on_main = false;
    std::thread([&] {
      // A scheme with no registered handler must give a failing Status with a non-empty error.
      app->open_url("kestrimo-nobody-handles-this://x", [&](Status started) {
        outcomes.push_back(started);
        refused_on_main = std::this_thread::get_id() == main_thread;
      });
    }).join();
    ASSERT_TRUE(wait_until([&] { return outcomes.size() == 2; }));
    ASSERT_FALSE(outcomes[1]);
    EXPECT_FALSE(outcomes[1].error().empty());
    EXPECT_TRUE(refused_on_main);
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(GtkAppTest, TimersTickUntilTheyAnswerFalseOrTheirSubscriptionGoes) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    int self_ending = 0;
    // Returns true on the first two ticks and false on the third (++ gives 1, 2, 3), so this timer
    // fires exactly three times.
    auto first = app->add_timer(5ms, [&] { return ++self_ending < 3; });
    ASSERT_TRUE(first);
    int dropped = 0;
    // Always returns true, so only resetting its subscription can stop it.
    auto second = app->add_timer(5ms, [&] { return ++dropped > 0; });
    ASSERT_TRUE(second);
    ASSERT_TRUE(wait_until([&] { return self_ending == 3 && dropped >= 2; }));
    // Resetting the subscription held in `second` ends the timer; dropped is read right after as
    // the baseline for the check below.
    second->reset();
    const int dropped_at_reset = dropped;
    // Another timer shows the loop kept turning long enough for both to
    // have ticked again, had they been alive.
    int witness = 0;
    // Ten ticks at the same 5 ms period give both earlier timers several chances to tick again had
    // they still been alive.
    auto third = app->add_timer(5ms, [&] { return ++witness < 10; });
    ASSERT_TRUE(third);
    ASSERT_TRUE(wait_until([&] { return witness == 10; }));
    EXPECT_EQ(self_ending, 3);
    EXPECT_EQ(dropped, dropped_at_reset);

    // Timers belong to the main thread.
    std::thread([&] { EXPECT_FALSE(app->add_timer(5ms, [] { return false; })); }).join();
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
