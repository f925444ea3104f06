#pragma once
// Waiting in tests that run a GTK main loop on their own thread: the default
// main context turns while the test waits, so signals, timers and WebKit's
// replies keep arriving. Deadlines are generous: they end a test that has
// already failed, they never time what a test measures. Used by the GTK
// shell, window chrome and page script tests.

#include <chrono>
#include <functional>

namespace kestrimo::gtk_test {

using namespace std::chrono_literals;

// Runs the default main context until `done` holds or `timeout` passes;
// returns whether it holds.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);
// Runs the default main context for `duration`.
void spin_for(std::chrono::milliseconds duration);

}  // namespace kestrimo::gtk_test
