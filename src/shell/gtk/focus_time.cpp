#include "shell/gtk/focus_time.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace kestrimo::shell::gtk {

guint32 focus_time(GtkWindow* window) {
  if (guint32 time = gtk_get_current_event_time(); time != GDK_CURRENT_TIME) return time;
#ifdef GDK_WINDOWING_X11
  // The round trip that reads the server time needs an X window.
  gtk_widget_realize(GTK_WIDGET(window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
    return gdk_x11_get_server_time(gdk_window);
  }
#endif
  return GDK_CURRENT_TIME;
}

}  // namespace kestrimo::shell::gtk
