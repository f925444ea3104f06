#include "managed_runtime/shutdown.h"

#include <csignal>
#include <thread>

#include "managed_runtime/runtime.h"

namespace kestrimo::managed_runtime {
namespace {

// A failed check counts as "still running".
bool has_ended(process::Child& child) {
  auto ended = child.try_wait();
  return ended && ended->has_value();
}

}  // namespace

void end_child(process::Child& child, std::chrono::milliseconds grace) {
  if (has_ended(child)) return;
  (void)process::send_signal(child.pid(), SIGTERM);
  const auto give_up_at = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < give_up_at) {
    if (has_ended(child)) return;
    std::this_thread::sleep_for(kStopPollInterval);
  }
  // The spawn made the child leader of a group whose id is its pid, so this
  // reaches everything the runtime started and did not move elsewhere.
  (void)process::send_signal_to_group(child.pid(), SIGKILL);
  (void)process::send_signal(child.pid(), SIGKILL);
  (void)child.wait();
}

void stop(const shell::AppHandle& app) {
  auto* runtime = app->state().try_get<RuntimeProcess>();
  if (runtime == nullptr) return;
  // Taken out under the lock; everything after runs without it.
  auto child = runtime->take();
  if (!child) return;
  end_child(*child);
}

}  // namespace kestrimo::managed_runtime
