#pragma once
// The managed runtime's entry points for the application's wiring: `start`
// launches the packaged Agent runtime and begins waiting for it; `stop` ends
// it at exit.
//
// Threads: both run on the main thread. `start` blocks only for the
// file-system work and the spawn; the wait runs on one detached background
// thread that hands its outcome back to the main thread. `stop` never blocks
// the loop: it signals and returns, and the shell's timers finish the job.

#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>

#include "core/process/child.h"
#include "managed_runtime/shutdown.h"
#include "managed_runtime/wait.h"
#include "shell/shell.h"

namespace kestrimo::managed_runtime {

// Application state: the runtime child, owned here from its spawn until
// `stop` takes it out. Registered once by `start`, empty until a child has
// been spawned and again after `stop`. The mutex is held only to store or
// take the handle, never across a signal, sleep or wait. (A std::mutex
// cannot be left "poisoned" by a failing holder, so a lock always succeeds.)
// It also carries the cancellation of the ready-file wait, so that an exit
// during start-up neither waits for it nor reveals the window late.
class RuntimeProcess {
 public:
  void store(process::Child child);
  // The child, leaving the state empty; nullopt when it was empty already.
  std::optional<process::Child> take();
  // Main thread. Takes the child out only when it is the one with `pid`
  // and has ended, collecting it (a check that never blocks) after sending
  // SIGKILL, outside the lock, to what is left of its process group; its
  // status, or nullopt.
  std::optional<process::ExitStatus> take_if_ended(pid_t pid);
  bool holds_child();

  // Any thread.
  std::stop_token wait_token() const { return wait_cancel_.get_token(); }
  void cancel_wait() { wait_cancel_.request_stop(); }

  // How long a start (and a restart) waits for the ready file; set once by
  // `start`, before any thread reads it.
  std::chrono::milliseconds ready_deadline = kReadyDeadline;

 private:
  std::mutex mutex_;
  std::optional<process::Child> child_;
  std::stop_source wait_cancel_;
};

// Registers RuntimeProcess, launches the runtime and starts the wait thread.
// Never reports to its caller: a launch failure goes to the startup page
// through show_startup_failure. Called once, from the setup step, after the
// main window exists. Ends the process if no thread can be created.
// `ready_deadline` bounds the wait for the ready file; the program always
// uses kReadyDeadline, and only test builds of it pass a shorter one.
void start(const shell::AppHandle& app, std::chrono::milliseconds ready_deadline = kReadyDeadline);

// Cancels the ready-file wait and ends the runtime child, if one is
// recorded: SIGTERM, a grace period, then SIGKILL to its process group
// (end_child_on_timer). Called for the exit request and for the exit itself;
// every call after the first finds nothing and returns at once. `timing` is
// for tests.
void stop(const shell::AppHandle& app);
void stop(const shell::AppHandle& app, StopTiming timing);

}  // namespace kestrimo::managed_runtime
