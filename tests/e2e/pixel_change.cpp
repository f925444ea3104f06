// Waits for a point of the screen to stop showing a colour, reading it from
// the X server every few milliseconds (one pixel, no screenshot), and says
// when that happened, for tests that time what the user sees.
//
//   e2e_pixel_change <x> <y> <#RRGGBB> <since, epoch ms> <timeout ms>
//
// Prints the milliseconds from `since` to the first read that showed another
// colour, and that colour; exits 1 when the timeout passes first, 2 on
// misuse or without a display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

long long epoch_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string colour_at(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return "";
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  char text[8];
  std::snprintf(text, sizeof text, "#%02lX%02lX%02lX", (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <x> <y> <#RRGGBB> <since epoch ms> <timeout ms>\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const std::string unchanged = argv[3];
  const long long since = std::atoll(argv[4]);
  const long long give_up = epoch_ms() + std::atoll(argv[5]);
  for (;;) {
    const long long before = epoch_ms();
    const std::string seen = colour_at(display, x, y);
    if (!seen.empty() && seen != unchanged) {
      std::printf("%lld %s\n", epoch_ms() - since, seen.c_str());
      break;
    }
    if (before > give_up) {
      XCloseDisplay(display);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(display);
  return 0;
}
