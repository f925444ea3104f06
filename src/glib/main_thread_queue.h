#pragma once
// Hands tasks from any thread to the main thread's GLib main context.
//
// A task posted on the main thread while the loop runs is run at once; from
// another thread it is queued and run by an idle source on the default main
// context, in posting order. Once `close` has run (the event loop has ended)
// posting fails with the message given at construction and the queued tasks
// are dropped unrun: each is destroyed, on the thread that closes, so its
// captures can tell a waiting thread that it will never run.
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
#include <string>

#include "core/result.h"

namespace kestrimo::glib {

class MainThreadQueue {
 public:
  explicit MainThreadQueue(std::string closed_message);
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;
  ~MainThreadQueue();

  // Any thread.
  [[nodiscard]] Status post(std::function<void()> task);
  // Main thread, once the loop has ended. Idempotent.
  void close();
  bool closed() const;
  // What `post` answers once closed.
  const std::string& closed_message() const { return closed_message_; }

  // Whether the calling thread is the one running the main context (false
  // on every thread once the loop has released it).
  static bool on_main_thread();

 private:
  static gboolean drain(gpointer self) noexcept;

  const std::string closed_message_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  guint drain_source_ = 0;
  bool closed_ = false;
};

}  // namespace kestrimo::glib
