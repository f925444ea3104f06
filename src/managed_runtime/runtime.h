#pragma once
// The managed runtime's entry points for the application's wiring: `start`
// launches the packaged Agent runtime and begins waiting for it; `stop` ends
// it at exit.
//
// Threads: both run on the main thread. `start` blocks only for the
// file-system work and the spawn; the wait runs on one detached background
// thread that hands its outcome back to the main thread. `stop` blocks for at
// most the grace period plus a forced kill.

#include <mutex>
#include <optional>

#include "core/process/child.h"
#include "shell/shell.h"

namespace kestrimo::managed_runtime {

// Application state: the runtime child, owned here from its spawn until
// `stop` takes it out. Registered once by `start`, empty until a child has
// been spawned and again after `stop`. The mutex is held only to store or
// take the handle, never across a signal, sleep or wait. (A std::mutex
// cannot be left "poisoned" by a failing holder, so a lock always succeeds.)
class RuntimeProcess {
 public:
  void store(process::Child child);
  // The child, leaving the state empty; nullopt when it was empty already.
  std::optional<process::Child> take();

 private:
  std::mutex mutex_;
  std::optional<process::Child> child_;
};

// Registers RuntimeProcess, launches the runtime and starts the wait thread.
// Never reports to its caller: a launch failure goes to the startup page
// through show_startup_failure. Called once, from the setup step, after the
// main window exists. Ends the process if no thread can be created.
void start(const shell::AppHandle& app);

// Ends the runtime child, if one is recorded: SIGTERM, a grace period, then
// SIGKILL to its process group. Called for the exit request and for the exit
// itself; every call after the first returns at once.
void stop(const shell::AppHandle& app);

}  // namespace kestrimo::managed_runtime
