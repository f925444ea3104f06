#pragma once
// What the chrome's GTK tests need of the screen: waiting on the main loop
// for a condition, reading pixels as the X server shows them, and moving
// and pressing the real pointer through XTest.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/gtk/main_loop.h"

namespace kestrimo::chrome_test {

using gtk_test::wait_until;

struct Pixel {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Pixel&) const = default;
};
std::string describe(const Pixel& pixel);
// A colour given in components from 0 to 1, as the screen stores it.
Pixel pixel_of(double red, double green, double blue);

// Where the point (x, y) of `widget` (points) lies on the screen, in
// device pixels.
struct ScreenPoint {
  int x = 0;
  int y = 0;
};
ScreenPoint on_screen(GtkWidget* widget, double x, double y);

// The screen's pixel at that point, as any client would read it.
Pixel screen_pixel(ScreenPoint point);
Pixel screen_pixel(GtkWidget* widget, double x, double y);

// Real pointer input through the X server.
void move_pointer(ScreenPoint point);
void press_primary();
void release_primary();

}  // namespace kestrimo::chrome_test
