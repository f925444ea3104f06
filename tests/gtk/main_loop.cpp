/*
 * Both waits turn the default main context without blocking, and spin_for is wait_until with a
 * condition on the clock.
 */
#include "main_loop.h"

#include <glib.h>

#include <thread>

namespace kestrimo::gtk_test {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // A non-blocking turn that dispatched nothing returns false; only then does it nap 2 ms, so
    // pending events are served back to back.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

void spin_for(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  // The timeout is a second past the span, so the deadline never ends the spin early.
  wait_until([&] { return std::chrono::steady_clock::now() >= end; }, duration + 1s);
}

}  // namespace kestrimo::gtk_test
