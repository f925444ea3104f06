#include "xtest_pointer.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <iterator>

namespace kestrimo::bench {

namespace {

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void send_button(bool pressed) {
  XTestFakeButtonEvent(x_display(), 1, pressed ? True : False, CurrentTime);
  XFlush(x_display());
}

}  // namespace

void move_pointer(int x, int y) {
  XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
  XFlush(x_display());
}

void tap_keys(std::initializer_list<const char*> keysyms) {
  Display* display = x_display();
  for (const char* name : keysyms) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(name)), True, CurrentTime);
  }
  for (auto name = std::rbegin(keysyms); name != std::rend(keysyms); ++name) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(*name)), False, CurrentTime);
  }
  XFlush(display);
}

void press_primary() { send_button(true); }
void release_primary() { send_button(false); }

}  // namespace kestrimo::bench
