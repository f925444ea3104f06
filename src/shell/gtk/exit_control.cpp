/*
 * Counts holds on the exit in a State shared by ExitControl and every Hold's release callback, so
 * a hold dropped after ExitControl is gone still finds its counter. request moves the phase from
 * Running to Exiting once and holds the exit for the announcement. Each hold raises the count, and
 * its release is posted to the main thread. The last release during Exiting moves the phase to
 * Ending and calls quit.
 */
#include "shell/gtk/exit_control.h"

#include <utility>

namespace kestrimo::shell::gtk {

struct ExitControl::State {
  enum class Phase { Running, Exiting, Ending };
  Phase phase = Phase::Running;
  int holds = 0;
  std::function<void()> hide_windows;
  std::function<void()> announce;
  std::function<void()> quit;

  void release() {
    // Trace: request raises holds from 0 to 1, and a hold taken in announce makes it 2. The
    // announcement's own release leaves 1 and returns, and the posted drop reaches 0 and quits.
    if (--holds > 0 || phase != Phase::Exiting) return;
    phase = Phase::Ending;
    quit();
  }
};

namespace {

class Hold final : public ExitHold {
 public:
  Hold(std::shared_ptr<glib::MainThreadQueue> queue, std::function<void()> release)
      : queue_(std::move(queue)), release_(std::move(release)) {}
  ~Hold() override { (void)queue_->post(std::move(release_)); }

 private:
  std::shared_ptr<glib::MainThreadQueue> queue_;
  std::function<void()> release_;
};

}  // namespace

ExitControl::ExitControl(std::shared_ptr<glib::MainThreadQueue> queue, std::function<void()> hide_windows,
                         std::function<void()> announce, std::function<void()> quit)
    : queue_(std::move(queue)), state_(std::make_shared<State>()) {
  state_->hide_windows = std::move(hide_windows);
  state_->announce = std::move(announce);
  state_->quit = std::move(quit);
}

bool ExitControl::requested() const { return state_->phase != State::Phase::Running; }

void ExitControl::request() {
  if (state_->phase != State::Phase::Running) return;
  state_->phase = State::Phase::Exiting;
  state_->hide_windows();
  // The announcement holds the exit itself, so a hold taken and dropped
  // while it runs does not end the loop under it.
  ++state_->holds;
  state_->announce();
  state_->release();
}

Result<std::unique_ptr<ExitHold>> ExitControl::hold() {
  if (state_->phase != State::Phase::Exiting) return fail("the application is not exiting");
  ++state_->holds;
  std::unique_ptr<ExitHold> hold =
      std::make_unique<Hold>(queue_, [state = state_] { state->release(); });
  return hold;
}

}  // namespace kestrimo::shell::gtk
