#pragma once
// Tells the chrome page script whether the window can be resized by its edges
// and whether it is full screen, after every finished product page load.

#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

// Main thread. Evaluates "window.__kestrimoChrome?.refresh(<canResize>,
// <fullscreen>);" in the main webview, canResize being "resizable and not
// full screen". Does nothing for webviews other than `main` or when the
// window's state cannot be read; a failed evaluation is ignored.
void refresh(shell::Webview& webview);

}  // namespace kestrimo::desktop_chrome
