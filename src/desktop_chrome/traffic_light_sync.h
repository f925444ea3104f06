#pragma once
// The window buttons' place: the page's command that moves them, and their
// place at start-up before any page has asked.

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

// The command `desktop_sync_traffic_lights`: checks the caller and the
// ranges, then posts the layout to the main thread and succeeds as soon as
// it is posted (the layout's own outcome is not reported). Fails with the
// caller check's text, "invalid traffic-light geometry", or the posting
// error's text.
Status desktop_sync_traffic_lights(const shell::AppHandle& app, const shell::WebviewRef& webview,
                                   double x, double y, double spacing);

// Main thread, once, when the main window exists: places the buttons at
// 28, 22, 23. A window without buttons of its own is left alone, silently.
void install_initial_traffic_lights(const shell::AppHandle& app, const shell::WindowRef& window);

}  // namespace kestrimo::desktop_chrome
