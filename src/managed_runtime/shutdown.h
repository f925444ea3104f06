#pragma once
// Ending the runtime child at exit. Main thread only; blocks it.

#include <chrono>

#include "core/process/child.h"

namespace kestrimo::managed_runtime {

inline constexpr std::chrono::seconds kStopGracePeriod{8};
inline constexpr std::chrono::milliseconds kStopPollInterval{50};

// Ends `child` and collects it. Nothing is sent when it has ended already.
// Otherwise SIGTERM goes to the child alone (its own children hear nothing
// from the shell if it ends in time); it is checked at once and then every
// kStopPollInterval; after `grace` (monotonic clock) SIGKILL goes to its whole
// process group, then to the child itself, and the shell waits for it.
// Failures of the checks, the kills and the final wait are ignored: a
// process that is already gone is no error. `grace` is a parameter for tests;
// `stop` always uses kStopGracePeriod.
void end_child(process::Child& child, std::chrono::milliseconds grace = kStopGracePeriod);

}  // namespace kestrimo::managed_runtime
