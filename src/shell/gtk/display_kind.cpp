#include "shell/gtk/display_kind.h"

// On its own: the X11 headers define names (Status, None, ...) that the
// rest of the shell uses for its own.
#include <gdk/gdkx.h>

namespace kestrimo::shell::gtk {

bool display_places_windows(GdkDisplay* display) {
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

}  // namespace kestrimo::shell::gtk
