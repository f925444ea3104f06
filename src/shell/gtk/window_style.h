#pragma once
// The look of KESTRIMO's windows that GTK's theme would otherwise decide:
// no visible title bar (the page reaches the top edge; the window stays
// client-side decorated, so it keeps its frame behaviour), a transparent
// window background behind the page, and no theme frame drawn around the
// window when the screen has no compositor (GTK's "solid-csd" border).
// Main thread only.

#include <gtk/gtk.h>

namespace kestrimo::shell::gtk {

// Makes `window` client-side decorated without a visible title bar and with a
// transparent background (RGBA visual where the screen has one).
void apply_window_style(GtkWindow* window);

}  // namespace kestrimo::shell::gtk
