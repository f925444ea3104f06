#pragma once
// The window's visible frame on the screen, in points, top-down: what the
// user sees as the window, without the invisible margins (the shadow) that
// client-side decorations add around it, and with the window manager's frame
// where the window manager decorates it. Also the X11-only settings that GTK
// has no call for. Main thread only.
//
// Kept apart from the rest of the shell because the X11 headers define
// macros (Status, None, ...) that clash with ordinary names.

#include <gtk/gtk.h>

#include "shell/shell.h"

namespace kestrimo::shell::gtk {

// The invisible margins (the shadow) that client-side decorations add around
// the visible window, in points; zero where nothing is drawn around it.
struct Margins {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  bool operator==(const Margins&) const = default;
};

// Read off the widget tree, so it holds on X11 and Wayland alike: where the
// window's content child sits inside the toplevel's surface. Zero before
// the window has been allocated.
Margins shadow_margins(GtkWindow* window);

Rect visible_frame(GtkWindow* window);
// Moves and resizes the window so that its visible frame becomes `frame`, in
// one request.
void set_visible_frame(GtkWindow* window, const Rect& frame);

// Tells the window manager which variant of its theme to decorate the window
// with (X11; elsewhere nothing).
void set_theme_variant(GtkWindow* window, bool dark);

}  // namespace kestrimo::shell::gtk
