#pragma once
// An asynchronous task pool: a few worker threads, started as work
// arrives, that run tasks in submission order.
//
// Any thread may submit. `shutdown` (the main thread, at exit) refuses new
// tasks, drops the ones not yet started and joins the workers, waiting for
// the tasks in progress. A task that waits for the main thread
// (call_on_main.h) is safe only because the main thread closes its queue,
// which ends every such wait, before it shuts the pool down.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/result.h"

namespace kestrimo::glib {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  [[nodiscard]] Status submit(std::function<void()> task);
  void shutdown();

 private:
  void work();

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable task_ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kestrimo::glib
