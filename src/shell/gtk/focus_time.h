#pragma once
// The timestamp for a request to focus a window (main thread). An input
// event in progress gives its own time. Without one, on X11, the server's
// current time: a request stamped "now" is one the window manager honours,
// while GDK_CURRENT_TIME (0) may be refused as focus stealing.
//
// Kept apart from the rest of the shell because the X11 headers define
// macros (Status, None, …) that clash with ordinary names.

#include <gtk/gtk.h>

namespace kestrimo::shell::gtk {

guint32 focus_time(GtkWindow* window);

}  // namespace kestrimo::shell::gtk
