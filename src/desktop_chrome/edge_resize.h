#pragma once
// Edge resizing from the page. The chrome page script sees a primary press in
// the band along the window's edge and sends `desktop_begin_resize` with the
// edge; the window system (the X11 window manager or the Wayland compositor)
// then resizes the window from that press until the button is released: the
// dragged side follows the pointer, the opposite side stays, and the
// window's minimum and maximum size hold.

#include "core/result.h"
#include "desktop_chrome/edge.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

// The command: checks the caller, does nothing for a window that cannot be
// resized or is full screen, and otherwise posts `begin_resize` to the main
// thread. Succeeds once posted; fails with the caller check's text or the
// text of a failed query or post.
Status desktop_begin_resize(const shell::AppHandle& app, const shell::WebviewRef& webview,
                            Edge edge);

// Main thread. Hands the resize by `edge` to the window system, from the
// primary press in progress; a press that ended before this task ran starts
// nothing.
void begin_resize(const shell::WindowRef& window, Edge edge);

}  // namespace kestrimo::desktop_chrome
