#pragma once
// Shows the main window and gives its webview the keyboard focus. Called on
// the main thread when the runtime's page or a start-up failure is ready to be
// seen, and when the sign-in completion link brings KESTRIMO forward. Showing
// a visible window again is harmless; failures of either step are ignored.

#include "shell/shell.h"

namespace kestrimo::lib {

inline void reveal_main_window(shell::Webview& webview) {
  if (auto window = webview.window()) (void)(*window)->show();
  (void)webview.focus();
}

}  // namespace kestrimo::lib
