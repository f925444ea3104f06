/*
 * Fakes pointer motion and primary-button presses and releases on the X display behind GDK's
 * default display, flushing each request to the server at once.
 */
#include "xtest_pointer.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kestrimo::bench {

namespace {

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void send_button(bool pressed) {
  XTestFakeButtonEvent(x_display(), 1, pressed ? True : False, CurrentTime);
  XFlush(x_display());
}

}  // namespace

void move_pointer(int x, int y) {
  // Screen number -1 moves the pointer on whichever screen it is on now.
  XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
  XFlush(x_display());
}

void press_primary() { send_button(true); }
void release_primary() { send_button(false); }

}  // namespace kestrimo::bench
