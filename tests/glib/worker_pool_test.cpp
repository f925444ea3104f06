// The worker pool: tasks off the submitting thread, no more threads than
// allowed, and a shutdown that drops what has not started and waits for what
// has.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "glib/worker_pool.h"

namespace kestrimo::glib {
namespace {

using namespace std::chrono_literals;

// A gate the test opens; tasks wait at it.
class Gate {
 public:
  // The predicate is checked before sleeping, so a task that reaches a gate already opened passes
  // at once, and a spurious wakeup goes back to waiting.
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
  }
  // The flag is set under the lock before notifying, so a waiter between its check and its sleep
  // cannot miss the wake.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Polls every millisecond for up to 20 seconds and returns false at the deadline; it only sleeps,
// because pool tasks run on their own threads.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WorkerPool, RunsTasksOffTheSubmittingThreadInOrderOnOneWorker) {
  WorkerPool pool(1);
  std::mutex mutex;
  std::vector<int> ran;
  // Starts true and is cleared only by a task that finds itself on the submitting thread.
  std::atomic<bool> off_caller = true;
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(pool.submit([&, i] {
      if (std::this_thread::get_id() == caller) off_caller = false;
      std::lock_guard lock(mutex);
      ran.push_back(i);
    }));
  }
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return ran.size() == 5;
  }));
  EXPECT_THAT(ran, testing::ElementsAre(0, 1, 2, 3, 4));
  EXPECT_TRUE(off_caller);
}

TEST(WorkerPool, NeverRunsMoreTasksAtOnceThanItsThreads) {
  WorkerPool pool(2);
  Gate gate;
  std::atomic<int> running = 0;
  std::atomic<int> most = 0;
  std::atomic<int> finished = 0;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(pool.submit([&] {
      // A lock-free running maximum: compare_exchange_weak reloads `seen` on failure, so the loop
      // ends once `most` is at least `now`; with most 1 and now 2 it stores 2.
      const int now = ++running;
      int seen = most;
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      gate.wait();
      --running;
      ++finished;
    }));
  }
  // Both workers must be parked at the gate before it opens, while the other four tasks wait
  // queued, so `most` reaching only 2 shows the pool kept its limit.
  ASSERT_TRUE(eventually([&] { return running == 2; }));
  gate.open();
  ASSERT_TRUE(eventually([&] { return finished == 6; }));
  EXPECT_EQ(most, 2);
}

TEST(WorkerPool, ShutdownWaitsForRunningTasksDropsTheRestAndRefusesNewOnes) {
  WorkerPool pool(1);
  Gate gate;
  std::atomic<bool> started = false;
  std::atomic<bool> finished = false;
  ASSERT_TRUE(pool.submit([&] {
    started = true;
    gate.wait();
    finished = true;
  }));
  auto capture = std::make_shared<int>(0);
  bool queued_ran = false;
  // The copied shared_ptr lifts use_count to 2 while this queued task exists, which later shows
  // whether shutdown destroyed it.
  ASSERT_TRUE(pool.submit([&, capture] { queued_ran = true; }));
  ASSERT_TRUE(eventually([&] { return started.load(); }));

  // The gate opens once the shutdown has begun (it refuses new tasks).
  std::thread opener([&] {
    // submit starts failing only once shutdown has begun, so the gate cannot open before shutdown
    // is already waiting on the running task.
    eventually([&] { return !pool.submit([] {}); });
    gate.open();
  });
  pool.shutdown();
  opener.join();
  EXPECT_TRUE(finished) << "shutdown returned before the running task ended";
  EXPECT_FALSE(queued_ran);
  EXPECT_EQ(capture.use_count(), 1) << "the dropped task was destroyed";
  EXPECT_FALSE(pool.submit([] {}));
}

}  // namespace
}  // namespace kestrimo::glib
