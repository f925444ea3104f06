/*
 * Pushes the main window's resizability and full-screen state into the chrome page script.
 */
#include "desktop_chrome/window_mode.h"

#include "desktop_chrome/gate.h"
#include "traffic_lights/refresh_script.h"

namespace kestrimo::desktop_chrome {

void refresh(shell::Webview& webview) {
  if (webview.label() != kMainWebviewLabel) return;
  auto window = webview.window();
  if (!window) return;
  auto fullscreen = (*window)->is_fullscreen();
  auto resizable = (*window)->is_resizable();
  if (!fullscreen || !resizable) return;
  // Both queries must succeed first; a resizable window in full screen gives canResize false.
  const bool can_resize = *resizable && !*fullscreen;
  (void)webview.evaluate_script(traffic_lights::refresh_script(can_resize, *fullscreen));
}

}  // namespace kestrimo::desktop_chrome
