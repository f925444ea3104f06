#pragma once
// Hands tasks from any thread to the main thread's GLib main context.
//
// A task posted on the main thread while the loop runs is run at once; from
// another thread it is queued and run by an idle source on the default main
// context, in posting order. Once `close` has run (the event loop has ended)
// posting fails and the queued tasks are dropped unrun, so nothing leaks and
// nothing runs after the loop.
//
// Queued tasks are held here, not in per-task GSources: a source attached to
// the default context that never runs would only be freed with the context,
// which lives as long as the process. (g_main_context_invoke is not used for
// another reason too: from a thread that can acquire the context, for example
// after the loop has ended, it runs the task on that thread.)

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

#include "core/result.h"

namespace kestrimo::shell::gtk {

class MainThreadQueue {
 public:
  MainThreadQueue() = default;
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;
  ~MainThreadQueue();

  // Any thread.
  [[nodiscard]] Status post(std::function<void()> task);
  // Main thread, once the loop has ended. Idempotent.
  void close();

  // Whether the calling thread is the one running the main context.
  static bool on_main_thread();

 private:
  static gboolean drain(gpointer self) noexcept;

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  guint drain_source_ = 0;
  bool closed_ = false;
};

}  // namespace kestrimo::shell::gtk
