#pragma once
// Native edge resizing. The chrome page script sees a primary press in the
// band along the window's edge and sends `desktop_begin_resize` with the
// edge; from then until the left button is released, every left-button
// drag anywhere in the application moves the window's frame so the
// dragged sides follow the pointer.
//
// Main thread: the session slot, the monitor and `begin_resize`.

#include <optional>

#include "core/result.h"
#include "desktop_chrome/edge.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

// One resize, as it started: positions and sizes in bottom-up screen
// coordinates (screen_flip.h).
struct ResizeSession {
  // The window being resized. A handle: it keeps nothing alive, and once
  // the window is gone it reports so, which ends the session.
  shell::WindowRef window;
  shell::Point start_mouse;
  shell::Rect start_frame;
  shell::Size min_size;
  shell::Size max_size;  // infinite where the window has no maximum
  Edge edge = Edge::North;
};

// The resize in progress on this (the main) thread, if any.
extern thread_local std::optional<ResizeSession> RESIZE_SESSION;

// The command: checks the caller, does nothing for a window that cannot be
// resized or is full screen, and otherwise posts `begin_resize` to the
// main thread. Succeeds once posted; fails with the caller check's text or
// the text of a failed query or post.
Status desktop_begin_resize(const shell::AppHandle& app, const shell::WebviewRef& webview,
                            Edge edge);

// Starts a session for `window` unless the left button has been released
// already (the press ended before this task ran). Replaces any session.
// Where the application cannot place its windows (Wayland), hands the edge
// to the window system's own resize instead, and no session starts.
void begin_resize(const shell::AppHandle& app, const shell::WindowRef& window, Edge edge);

// Installs the pointer monitor that drives sessions, once for the
// application (INSTALL_RESIZE_MONITOR); it stays for the application's
// life and passes every event on unchanged.
void install_resize_monitor(const shell::AppHandle& app);

}  // namespace kestrimo::desktop_chrome
