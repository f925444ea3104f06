#include "glib/main_thread_queue.h"

#include <utility>

namespace kestrimo::glib {

MainThreadQueue::MainThreadQueue(std::string closed_message)
    : closed_message_(std::move(closed_message)) {}

MainThreadQueue::~MainThreadQueue() { close(); }

bool MainThreadQueue::on_main_thread() {
  return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

bool MainThreadQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

Status MainThreadQueue::post(std::function<void()> task) {
  if (on_main_thread()) {
    if (closed()) return fail(closed_message_);
    task();
    return ok();
  }
  std::lock_guard lock(mutex_);
  if (closed_) return fail(closed_message_);
  tasks_.push_back(std::move(task));
  if (drain_source_ == 0) {
    drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadQueue::drain, this, nullptr);
  }
  return ok();
}

gboolean MainThreadQueue::drain(gpointer self) noexcept {
  auto& queue = *static_cast<MainThreadQueue*>(self);
  {
    std::lock_guard lock(queue.mutex_);
    queue.drain_source_ = 0;
  }
  // One task at a time, outside the lock: a task may post again, or end the
  // loop, after which the rest must not run.
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(queue.mutex_);
      if (queue.closed_ || queue.tasks_.empty()) break;
      task = std::move(queue.tasks_.front());
      queue.tasks_.pop_front();
    }
    task();
  }
  return G_SOURCE_REMOVE;
}

void MainThreadQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (drain_source_ != 0) {
      g_source_remove(std::exchange(drain_source_, 0));
    }
    dropped.swap(tasks_);
  }
  // `dropped` goes here, outside the lock: a task's captures may post, or
  // wake a thread that waits for the task.
}

}  // namespace kestrimo::glib
