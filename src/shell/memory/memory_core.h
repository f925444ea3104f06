#pragma once
// What one in-memory application shares with its windows and webviews: the
// lock every handle call takes, which thread counts as the main thread,
// whether the event loop has ended, the main-thread queue and the label
// registries. Windows and webviews hold it by shared pointer, so a handle
// that outlives its application fails cleanly instead of dangling.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "shell/shell.h"

namespace kestrimo::shell::memory {

class MemoryWebview;
class MemoryWindow;

// Operation name -> the failure text that operation answers with. A faulted
// operation is still recorded.
using Faults = std::map<std::string, std::string, std::less<>>;

inline std::optional<std::string> fault(const Faults& faults, std::string_view operation) {
  auto it = faults.find(operation);
  if (it == faults.end()) return std::nullopt;
  return it->second;
}

struct Core {
  std::recursive_mutex mutex;
  const std::thread::id main_thread = std::this_thread::get_id();
  std::atomic<bool> loop_ended{false};

  std::mutex queue_mutex;
  std::condition_variable queue_changed;
  std::deque<std::function<void()>> queue;

  // Labels are unique across the application; closed objects leave.
  std::map<std::string, std::weak_ptr<MemoryWebview>, std::less<>> webviews;
  std::map<std::string, std::shared_ptr<MemoryWindow>, std::less<>> windows;

  std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex); }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

  // The check every handle call starts with: a closed object fails with its
  // own text; a call from another thread fails once the loop has ended, as
  // it would in the real shell, which runs such calls on the main thread.
  Status enter(bool closed, std::string_view closed_text) const {
    if (closed) return fail(std::string(closed_text));
    if (!on_main_thread() && loop_ended) return fail(std::string(kLoopEnded));
    return ok();
  }

  // Queues `task` for the main thread even when called there. False once
  // the loop has ended (the task is dropped).
  bool enqueue(std::function<void()> task) {
    {
      std::lock_guard guard(queue_mutex);
      if (loop_ended) return false;
      queue.push_back(std::move(task));
    }
    queue_changed.notify_all();
    return true;
  }
};

}  // namespace kestrimo::shell::memory
