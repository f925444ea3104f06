// The main-thread queue and calls that wait for the main thread, on a plain
// GLib main context: the test's thread owns the default context and turns it
// by hand, so what runs when is decided here, not by a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "glib/call_on_main.h"
#include "glib/main_thread_queue.h"

namespace kestrimo::glib {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr const char* kEnded = "the loop has ended";

std::string text_of(const Status& status) { return status ? "ok" : status.error(); }

// The test's thread plays the main thread while the test runs.
class MainThreadTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override {
    queue.close();
    g_main_context_release(g_main_context_default());
  }

  // Turns the main context until `done` holds; false after a generous
  // deadline.
  static bool turn_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  MainThreadQueue queue{kEnded};
};

TEST_F(MainThreadTest, TasksFromOtherThreadsRunOnTheMainThreadInPostingOrder) {
  std::vector<int> ran;
  std::vector<bool> on_main;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(queue.post([&, i] {
        ran.push_back(i);
        on_main.push_back(MainThreadQueue::on_main_thread());
      }));
    }
  });
  poster.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs before the main thread turns";
  ASSERT_TRUE(turn_until([&] { return ran.size() == 3; }));
  EXPECT_THAT(ran, ElementsAre(0, 1, 2));
  EXPECT_THAT(on_main, ElementsAre(true, true, true));

  bool at_once = false;
  ASSERT_TRUE(queue.post([&] { at_once = true; }));
  EXPECT_TRUE(at_once) << "posted on the main thread, run at once";
}

TEST_F(MainThreadTest, CallFromAnotherThreadGetsTheResultComputedOnTheMainThread) {
  // The answer is read only after the caller has said it is there.
  std::optional<Result<std::string>> answer;
  std::atomic<bool> answered = false;
  std::thread caller([&] {
    answer = call_on_main<std::string>(queue, []() -> Result<std::string> {
      return MainThreadQueue::on_main_thread() ? "main" : "elsewhere";
    });
    answered = true;
  });
  ASSERT_TRUE(turn_until([&] { return answered.load(); }));
  caller.join();
  EXPECT_EQ(*answer, Result<std::string>("main"));

  // On the main thread itself the operation runs in place.
  EXPECT_EQ(call_on_main<int>(queue, []() -> Result<int> { return 7; }), Result<int>(7));
  EXPECT_EQ(text_of(call_on_main<void>(queue, []() -> Status { return fail("no"); })), "no");
}

TEST_F(MainThreadTest, CallWaitingWhenTheLoopEndsGetsTheClosedMessageAndNoDeadlock) {
  std::atomic<bool> calling = false;
  std::atomic<bool> operation_ran = false;
  std::optional<Status> answer;
  std::thread caller([&] {
    calling = true;
    answer = call_on_main<void>(queue, [&]() -> Status {
      operation_ran = true;
      return ok();
    });
  });
  // The call is queued once the queue has put its idle source on the
  // context; the main thread then ends without turning it.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!(calling && g_main_context_pending(nullptr)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(calling && g_main_context_pending(nullptr)) << "the call was never queued";
  queue.close();
  caller.join();  // would hang if the dropped task left the caller waiting
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(text_of(*answer), kEnded);
  EXPECT_FALSE(operation_ran);
}

TEST_F(MainThreadTest, AfterCloseEveryPostAndCallFailsAndQueuedTasksAreDestroyedUnrun) {
  auto capture = std::make_shared<int>(0);
  bool ran = false;
  std::thread([&] { ASSERT_TRUE(queue.post([&, capture] { ran = true; })); }).join();
  ASSERT_EQ(capture.use_count(), 2);
  queue.close();
  EXPECT_EQ(capture.use_count(), 1) << "the dropped task was destroyed at close";
  EXPECT_TRUE(queue.closed());

  EXPECT_EQ(text_of(queue.post([&, capture] { ran = true; })), kEnded);
  std::optional<Result<int>> from_worker;
  std::thread([&] { from_worker = call_on_main<int>(queue, []() -> Result<int> { return 1; }); }).join();
  EXPECT_EQ(*from_worker, Result<int>(fail(kEnded)));
  EXPECT_EQ(call_on_main<int>(queue, []() -> Result<int> { return 1; }), Result<int>(fail(kEnded)));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(capture.use_count(), 1);
}

TEST_F(MainThreadTest, TaskThatEndsTheLoopStopsTheTasksQueuedBehindIt) {
  std::vector<int> ran;
  std::thread([&] {
    ASSERT_TRUE(queue.post([&] { ran.push_back(1); }));
    ASSERT_TRUE(queue.post([&] {
      ran.push_back(2);
      queue.close();
    }));
    ASSERT_TRUE(queue.post([&] { ran.push_back(3); }));
  }).join();
  ASSERT_TRUE(turn_until([&] { return queue.closed(); }));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_THAT(ran, ElementsAre(1, 2));
}

}  // namespace
}  // namespace kestrimo::glib
