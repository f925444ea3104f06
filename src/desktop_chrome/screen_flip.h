#pragma once
// Between the shell's top-down screen coordinates and the bottom-up ones
// the resize arithmetic is written in. The flip only has to be the same in
// both directions; the line it flips across changes no difference between
// two points, and the drag works only with such differences and with
// frames flipped back the same way. So no screen height is needed.

#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

inline shell::Point to_bottom_up(const shell::Point& top_down) { return {top_down.x, -top_down.y}; }

// A frame's bottom edge lies at y + height in top-down terms.
inline shell::Rect to_bottom_up(const shell::Rect& top_down) {
  return {top_down.x, -(top_down.y + top_down.height), top_down.width, top_down.height};
}

inline shell::Rect to_top_down(const shell::Rect& bottom_up) {
  return {bottom_up.x, -(bottom_up.y + bottom_up.height), bottom_up.width, bottom_up.height};
}

}  // namespace kestrimo::desktop_chrome
