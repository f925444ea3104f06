#pragma once
// Apart from the other helpers: the X11 headers define macros (Status,
// None, Bool) that clash with ordinary names.

#include <gtk/gtk.h>

namespace kestrimo::script_test {

// The X window id of a realized GTK window.
unsigned long x_window_id(GtkWindow* window);

}  // namespace kestrimo::script_test
