#pragma once
// Ending the runtime child at exit without ever sleeping on the main loop.
//
// The child is ended in steps: nothing is sent when it has ended already;
// otherwise SIGTERM goes to the child alone (its own children hear nothing
// from the shell if it ends in time), it is checked at once and then every
// kStopPollInterval; once the grace period has passed on the monotonic
// clock, SIGKILL goes to its whole process group, then to the child itself,
// and the child is collected. Failures of the checks and of the kills are
// ignored: a process that is already gone is no error.

#include <chrono>
#include <functional>
#include <memory>

#include "core/process/child.h"
#include "shell/shell.h"

namespace kestrimo::managed_runtime {

inline constexpr std::chrono::seconds kStopGracePeriod{8};
inline constexpr std::chrono::milliseconds kStopPollInterval{50};

// How the grace period is measured. The shell always uses the defaults;
// tests shorten the period or read a clock of their own.
struct StopTiming {
  std::chrono::milliseconds grace = kStopGracePeriod;
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
};

// Main thread. Sends SIGTERM and checks at once; a child that is still
// running is then checked on a timer of the shell, which also collects it
// after the forced kill, while an exit hold keeps the application from
// ending until the child has been collected (when no exit is under way, no
// hold is needed). Returns at once. When the shell can run no timer (its
// loop has ended), it ends the child with end_child instead.
void end_child_on_timer(const shell::AppHandle& app, process::Child child, StopTiming timing = {});

// The same steps on the calling thread, sleeping between the checks and
// waiting for the child after the forced kill. For where no loop runs.
void end_child(process::Child& child, StopTiming timing = {});

}  // namespace kestrimo::managed_runtime
