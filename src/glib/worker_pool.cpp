/*
 * Runs submitted tasks on a set of threads that grows as work arrives and shares one mutex-guarded
 * deque and condition variable. `submit` starts a thread only when none is idle and the cap
 * allows, and `work` loops taking tasks in order. `shutdown` sets the stopping flag, drops the
 * queued tasks and joins every thread that was started.
 */
#include "glib/worker_pool.h"

#include <system_error>
#include <utility>

namespace kestrimo::glib {

// A cap of zero is raised to one, so the pool can start at least one worker.
WorkerPool::WorkerPool(std::size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

WorkerPool::~WorkerPool() { shutdown(); }

Status WorkerPool::submit(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return fail("the task pool has shut down");
  if (idle_ == 0 && threads_.size() < max_threads_) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error& error) {
      // The running workers will still take the task.
      if (threads_.empty()) return fail(std::string("cannot start a worker thread: ") + error.what());
    }
  }
  tasks_.push_back(std::move(task));
  task_ready_.notify_one();
  return ok();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // `idle_` counts threads parked in the wait, and `submit` reads it under the same lock to
    // decide whether a new thread is needed.
    ++idle_;
    task_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (stopping_) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // its captures go before the lock is taken again
    lock.lock();
  }
}

void WorkerPool::shutdown() {
  std::deque<std::function<void()>> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
    threads.swap(threads_);
  }
  task_ready_.notify_all();
  for (auto& thread : threads) thread.join();
}

}  // namespace kestrimo::glib
