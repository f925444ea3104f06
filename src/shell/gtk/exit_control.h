#pragma once
// One exit, however it is asked for (a window closed, Quit, SIGTERM/SIGINT,
// App::request_exit): the first request hides every window at once, then
// announces the exit (the ExitRequested run event), during which the
// application may take holds; the loop ends when the last hold is released.
// Later requests change nothing.
//
// Main thread, except that a hold may be released (dropped) on any thread:
// the release then travels to the main thread, and is lost, with nothing
// left to end, once the loop has ended.

#include <functional>
#include <memory>

#include "glib/main_thread_queue.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class ExitControl {
 public:
  ExitControl(std::shared_ptr<glib::MainThreadQueue> queue, std::function<void()> hide_windows,
              std::function<void()> announce, std::function<void()> quit);

  void request();
  // Only while the exit is being announced or held.
  Result<std::unique_ptr<ExitHold>> hold();
  bool requested() const;

 private:
  struct State;
  std::shared_ptr<glib::MainThreadQueue> queue_;
  std::shared_ptr<State> state_;
};

}  // namespace kestrimo::shell::gtk
