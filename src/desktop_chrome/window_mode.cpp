#include "desktop_chrome/window_mode.h"

#include <string>

#include "desktop_chrome/gate.h"

namespace kestrimo::desktop_chrome {

void refresh(shell::Webview& webview) {
  if (webview.label() != kMainWebviewLabel) return;
  auto window = webview.window();
  if (!window) return;
  auto fullscreen = (*window)->is_fullscreen();
  auto resizable = (*window)->is_resizable();
  if (!fullscreen || !resizable) return;
  const bool can_resize = *resizable && !*fullscreen;
  auto word = [](bool value) { return value ? "true" : "false"; };
  (void)webview.evaluate_script(std::string("window.__kestrimoChrome?.refresh(") + word(can_resize) + ", " +
                                word(*fullscreen) + ");");
}

}  // namespace kestrimo::desktop_chrome
