/*
 * Reads pixels from the screen and drives the real pointer through the X server, using the default
 * GDK display's X connection. on_screen maps a widget's point to root-window device pixels.
 * screen_pixel and move_pointer then act at that device position.
 */
#include "screen.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace kestrimo::chrome_test {

std::string describe(const Pixel& pixel) {
  char text[8];
  // "#RRGGBB" is seven characters plus the terminating NUL, which fills the 8-byte buffer exactly.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", pixel.red, pixel.green, pixel.blue);
  return text;
}

Pixel pixel_of(double red, double green, double blue) {
  // Rounds to the nearest byte, half away from zero: 0.5 scales to 127.5 and becomes 128.
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {byte(red), byte(green), byte(blue)};
}

ScreenPoint on_screen(GtkWidget* widget, double x, double y) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int in_toplevel_x = 0, in_toplevel_y = 0;
  gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &in_toplevel_x, &in_toplevel_y);
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &origin_x, &origin_y);
  const int scale = gtk_widget_get_scale_factor(widget);
  // Adds the widget's offset inside its toplevel to the toplevel's screen origin, then scales and
  // floors. At scale 2, origin 100 and x 10.5 give (100 + 10.5) * 2 = 221.
  return {static_cast<int>(std::floor((origin_x + in_toplevel_x + x) * scale)),
          static_cast<int>(std::floor((origin_y + in_toplevel_y + y) * scale))};
}

Pixel screen_pixel(ScreenPoint point) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // Reads a 1x1 image of the root window, so the result is what the screen shows at that point,
  // including anything drawn over the widget.
  XImage* image = XGetImage(display, DefaultRootWindow(display), point.x, point.y, 1, 1, AllPlanes,
                            ZPixmap);
  // A point that cannot be read yields black.
  if (image == nullptr) return {};
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // Red, green and blue come from bits 16–23, 8–15 and 0–7 of the pixel value.
  return {static_cast<std::uint8_t>((value >> 16) & 0xff),
          static_cast<std::uint8_t>((value >> 8) & 0xff), static_cast<std::uint8_t>(value & 0xff)};
}

Pixel screen_pixel(GtkWidget* widget, double x, double y) {
  return screen_pixel(on_screen(widget, x, y));
}

namespace {

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

}  // namespace

void move_pointer(ScreenPoint point) {
  // Screen -1 means the pointer's current screen. Each helper flushes so the event reaches the
  // server before the test waits on its effect.
  XTestFakeMotionEvent(x_display(), -1, point.x, point.y, CurrentTime);
  XFlush(x_display());
}

void press_primary() {
  XTestFakeButtonEvent(x_display(), 1, True, CurrentTime);
  XFlush(x_display());
}

void release_primary() {
  XTestFakeButtonEvent(x_display(), 1, False, CurrentTime);
  XFlush(x_display());
}

}  // namespace kestrimo::chrome_test
