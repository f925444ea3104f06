#include "managed_runtime/shutdown.h"

#include <csignal>
#include <optional>
#include <thread>
#include <utility>

#include "managed_runtime/runtime.h"

namespace kestrimo::managed_runtime {
namespace {

// One child on its way out. `begin` sends the polite signal; `poll` is one
// check of the grace period or of the collection after the forced kill.
// Both answer whether the child still needs watching.
class ChildStopper {
 public:
  ChildStopper(process::Child child, StopTiming timing)
      : child_(std::move(child)), timing_(std::move(timing)) {}

  bool begin() {
    if (has_ended()) return false;
    (void)process::send_signal(child_.pid(), SIGTERM);
    give_up_at_ = timing_.now() + timing_.grace;
    return !has_ended();
  }

  bool poll() {
    if (!killed_) {
      if (timing_.now() < give_up_at_) return !has_ended();
      // The spawn made the child leader of a group whose id is its pid, so
      // this reaches everything the runtime started and did not move
      // elsewhere.
      (void)process::send_signal_to_group(child_.pid(), SIGKILL);
      (void)process::send_signal(child_.pid(), SIGKILL);
      killed_ = true;
    }
    // After the kill only the collection is left; a check that fails means
    // there is nothing left to collect.
    auto ended = child_.try_wait();
    return ended && !ended->has_value();
  }

  bool killed() const { return killed_; }
  process::Child& child() { return child_; }

 private:
  // A failed check counts as "still running".
  bool has_ended() {
    auto ended = child_.try_wait();
    return ended && ended->has_value();
  }

  process::Child child_;
  StopTiming timing_;
  std::chrono::steady_clock::time_point give_up_at_;
  bool killed_ = false;
};

// The stopper, the exit hold and the timer, owned together by the timer's
// tick; the shell drops them all when the tick answers false.
struct TimedStop {
  explicit TimedStop(ChildStopper stopper_in) : stopper(std::move(stopper_in)) {}
  ChildStopper stopper;
  std::unique_ptr<shell::ExitHold> hold;
  shell::Subscription timer;
};

void finish_blocking(ChildStopper& stopper) {
  while (stopper.poll()) {
    if (stopper.killed()) {
      (void)stopper.child().wait();
      return;
    }
    std::this_thread::sleep_for(kStopPollInterval);
  }
}

}  // namespace

void end_child(process::Child& child, StopTiming timing) {
  ChildStopper stopper(std::move(child), std::move(timing));
  if (stopper.begin()) finish_blocking(stopper);
  child = std::move(stopper.child());
}

void end_child_on_timer(const shell::AppHandle& app, process::Child child, StopTiming timing) {
  auto stop = std::make_shared<TimedStop>(ChildStopper(std::move(child), std::move(timing)));
  if (!stop->stopper.begin()) return;
  // Outside an exit request there is nothing to hold back.
  if (auto hold = app->hold_exit()) stop->hold = std::move(*hold);
  auto timer = app->add_timer(kStopPollInterval, [stop] {
    if (stop->stopper.poll()) return true;
    stop->hold.reset();  // collected: the application may end now
    return false;
  });
  if (!timer) {
    finish_blocking(stop->stopper);
    return;
  }
  stop->timer = std::move(*timer);
}

void stop(const shell::AppHandle& app, StopTiming timing) {
  auto* runtime = app->state().try_get<RuntimeProcess>();
  if (runtime == nullptr) return;
  // A wait still under way ends at its next check and reports nothing.
  runtime->cancel_wait();
  // Taken out under the lock; everything after runs without it.
  auto child = runtime->take();
  if (!child) return;
  end_child_on_timer(app, std::move(*child), std::move(timing));
}

void stop(const shell::AppHandle& app) { stop(app, StopTiming{}); }

}  // namespace kestrimo::managed_runtime
