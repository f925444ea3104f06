#include "managed_runtime/runtime.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "managed_runtime/launch.h"
#include "managed_runtime/report.h"
#include "managed_runtime/supervision.h"
#include "managed_runtime/wait.h"

namespace kestrimo::managed_runtime {
namespace {

// The wait thread's whole life: wait, hand the outcome to the main thread,
// end. It owns its handle clone and path and never touches RuntimeProcess.
// A cancelled wait (the application is exiting) reports nothing, and a
// report already on its way is dropped by the main thread.
// Once the page is on its way, the thread stays to watch the runtime
// (supervision.h) until it ends or the application exits.
void await_runtime(const shell::AppHandle& app, const std::filesystem::path& ready_file,
                   std::chrono::milliseconds deadline, std::stop_token cancelled, process::ExitWatch watch) {
  auto address = wait_for_runtime(ready_file, deadline, cancelled);
  if (cancelled.stop_requested()) return;
  if (address) {
    reveal_runtime(app, std::move(*address), cancelled);
    watch_runtime(app, std::move(watch), cancelled);
  } else {
    show_startup_failure(app, address.error(), cancelled);
  }
}

}  // namespace

void RuntimeProcess::store(process::Child child) {
  std::lock_guard lock(mutex_);
  child_ = std::move(child);
}

std::optional<process::Child> RuntimeProcess::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(child_, std::nullopt);
}

std::optional<process::ExitStatus> RuntimeProcess::take_if_ended(pid_t pid) {
  {
    std::lock_guard lock(mutex_);
    if (!child_ || child_->pid() != pid) return std::nullopt;
    auto uncollected = child_->ended_uncollected();
    if (!uncollected || !*uncollected) return std::nullopt;
  }
  // What it started and left in its group goes with it; the group's id is
  // still its own while it is uncollected, and only the main thread (this
  // one) collects it.
  (void)process::send_signal_to_group(pid, SIGKILL);
  std::lock_guard lock(mutex_);
  if (!child_ || child_->pid() != pid) return std::nullopt;
  auto ended = child_->try_wait();
  if (!ended || !ended->has_value()) return std::nullopt;
  const process::ExitStatus status = **ended;
  child_.reset();
  return status;
}

bool RuntimeProcess::holds_child() {
  std::lock_guard lock(mutex_);
  return child_.has_value();
}

void start(const shell::AppHandle& app, std::chrono::milliseconds ready_deadline) {
  // First, so that `stop` finds the state whatever happens below.
  RuntimeProcess& runtime = app->state().manage(std::make_shared<RuntimeProcess>());
  runtime.ready_deadline = ready_deadline;

  auto spawned = spawn_supervisor(*app);
  if (!spawned) {
    show_startup_failure(app, spawned.error());
    return;
  }
  // Opened before anyone can collect the child, so its pid is still its own.
  process::ExitWatch watch(spawned->child.pid());
  runtime.store(std::move(spawned->child));

  try {
    // Detached: nothing waits for it. If the shell exits first, the thread
    // ends with the process and its late task is dropped by the shell.
    std::thread(await_runtime, app, std::move(spawned->ready_file), ready_deadline, runtime.wait_token(),
                std::move(watch))
        .detach();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "could not start the desktop runtime wait thread: %s\n", error.what());
    std::abort();
  }
}

}  // namespace kestrimo::managed_runtime
