#pragma once
// The look of KESTRIMO's windows that GTK's theme would otherwise decide.
// Main thread only, before the window is realized.
//
// - Overlay title bar: the window stays client-side decorated (so it keeps
//   its frame behaviour) but its title bar is empty and takes no room, so
//   the page reaches the top edge.
// - Hidden title without an overlay title bar: a client-side header bar
//   with the window buttons and no title.
// - Transparent: an RGBA visual where the screen has one, and no window
//   background, so whatever lies beneath the page (the sidebar material, or
//   the desktop on a composited screen) shows where the page is
//   transparent.
// Client-side decorated windows draw no theme frame when the screen has no
// compositor (GTK's "solid-csd" border), so the visible window is the page.

#include <gtk/gtk.h>

namespace kestrimo::shell::gtk {

struct WindowStyle {
  bool overlay_title_bar = false;
  bool title_hidden = false;
  bool transparent = false;
};

void apply_window_style(GtkWindow* window, const WindowStyle& style);

}  // namespace kestrimo::shell::gtk
