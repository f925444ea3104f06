/*
 * Gives the X window id of a GTK window, or 0 while it has no GdkWindow yet.
 */
#include "x11_window.h"

#include <gdk/gdkx.h>

namespace kestrimo::script_test {

unsigned long x_window_id(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window == nullptr ? 0 : GDK_WINDOW_XID(gdk_window);
}

}  // namespace kestrimo::script_test
