#pragma once
// Runs an operation on the main thread and hands its result back to the
// calling thread, which waits for it.
//
// On the main thread (while it runs the loop) the operation runs at once.
// From any other thread it is posted to the queue and the caller blocks until
// it has run. If the queue refuses it, or drops it unrun because the loop
// ended, the caller gets the queue's closed message instead: the task's
// captures tell the waiting thread when they are destroyed, so no wait
// outlives the task. A caller must not hold anything the main thread may
// wait for, or both wait forever.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/result.h"
#include "glib/main_thread_queue.h"

namespace kestrimo::glib {

namespace call_on_main_detail {

template <class T>
struct Rendezvous {
  std::mutex mutex;
  std::condition_variable finished;
  std::optional<Result<T>> result;
  bool done = false;
};

// Owned by the posted task: whether the task ran or was dropped, the waiting
// thread wakes when it goes.
template <class T>
class Completion {
 public:
  Completion(std::shared_ptr<Rendezvous<T>> rendezvous, std::string dropped_message)
      : rendezvous_(std::move(rendezvous)), dropped_message_(std::move(dropped_message)) {}
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  ~Completion() {
    std::lock_guard lock(rendezvous_->mutex);
    if (!rendezvous_->result) rendezvous_->result.emplace(fail(dropped_message_));
    rendezvous_->done = true;
    rendezvous_->finished.notify_all();
  }
  void set(Result<T> result) {
    std::lock_guard lock(rendezvous_->mutex);
    rendezvous_->result.emplace(std::move(result));
  }

 private:
  std::shared_ptr<Rendezvous<T>> rendezvous_;
  std::string dropped_message_;
};

}  // namespace call_on_main_detail

template <class T>
Result<T> call_on_main(MainThreadQueue& queue, std::function<Result<T>()> operation) {
  using namespace call_on_main_detail;
  if (MainThreadQueue::on_main_thread()) {
    if (queue.closed()) return fail(queue.closed_message());
    return operation();
  }
  auto rendezvous = std::make_shared<Rendezvous<T>>();
  {
    auto completion = std::make_shared<Completion<T>>(rendezvous, queue.closed_message());
    Status posted = queue.post([completion, operation = std::move(operation)] {
      completion->set(operation());
    });
    if (!posted) return fail(posted.error());
  }
  std::unique_lock lock(rendezvous->mutex);
  rendezvous->finished.wait(lock, [&] { return rendezvous->done; });
  return std::move(*rendezvous->result);
}

}  // namespace kestrimo::glib
