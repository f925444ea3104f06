#pragma once
// The GTK 3 + WebKitGTK 4.1 window shell: runs the application as a
// single-instance GtkApplication.
//
// `run` (main thread, once) registers the application under its identifier
// on the session bus and runs the GLib main loop:
// - when the application starts, the menu handler builds the menu bar; its
//   error ends `run` with that error before anything else happens;
// - the first activation or URL opening runs the setup handler once; if it
//   fails, "Failed to setup app: <error>" goes to standard error and `run`
//   returns exit status 1;
// - URLs given on the command line (`kestrimo kestrimo://…`), by this launch
//   or by a later one that hands them over the session bus and exits, arrive
//   as an OpenedUrls run event; any later plain activation as an Other event;
// - closing the window, the Quit menu item (Ctrl+Q), SIGTERM or SIGINT to
//   the process and App::request_exit are one exit request (exit_control.h):
//   the windows leave the screen at once, ExitRequested is delivered, the
//   loop runs on until the application's exit holds are released, ends, and
//   Exit is delivered. Both events reach the run-event handler on every way
//   out of a loop that started.
// Without a session bus the application runs as a plain, non-unique instance.
//
// This header names no toolkit, so the program entry needs no GTK include.

#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class GtkBackend final : public Backend {
 public:
  // The process's arguments, which carry the URLs to open. They must outlive
  // `run`.
  GtkBackend(int argc, char** argv) : argc_(argc), argv_(argv) {}

  [[nodiscard]] Result<int> run(AppOptions options, Handlers handlers) override;

 private:
  int argc_;
  char** argv_;
};

}  // namespace kestrimo::shell::gtk
