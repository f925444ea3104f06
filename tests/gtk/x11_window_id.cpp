// Apart from the other helpers: the X11 headers define macros (Status, …)
// that clash with KESTRIMO's names.
#include "shell_harness.h"

#include <gdk/gdkx.h>

namespace kestrimo::gtk_test {

unsigned long x_window_id(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window == nullptr ? 0 : GDK_WINDOW_XID(gdk_window);
}

}  // namespace kestrimo::gtk_test
