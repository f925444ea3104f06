#pragma once
// What the display server lets an application do with its own windows.

#include <gdk/gdk.h>

namespace kestrimo::shell::gtk {

// X11 lets a window move and size itself and tells where the pointer is on
// the screen; Wayland leaves both to the compositor.
bool display_places_windows(GdkDisplay* display);

}  // namespace kestrimo::shell::gtk
