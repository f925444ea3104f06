#pragma once
// Shows the main window and gives its webview the keyboard focus. Called on
// the main thread when the runtime's page or a start-up failure is ready to be
// seen (report.h), and by the application when the sign-in completion link
// brings KESTRIMO forward; it lives here, in the lower of the two layers, so
// both can call it. Showing a visible window again is harmless; failures of
// either step are ignored.

#include "shell/shell.h"

namespace kestrimo::managed_runtime {

inline void reveal_main_window(shell::Webview& webview) {
  if (auto window = webview.window()) (void)(*window)->show();
  (void)webview.focus();
}

}  // namespace kestrimo::managed_runtime
