#pragma once
// How a window button looks: a round button of its kind's colour (red
// close, yellow minimise, green maximise) with a thin rim, darker while
// pressed, showing its symbol while the pointer is over the buttons. The
// dark appearance has deeper fills and lighter rims, so the buttons sit on
// the dark sidebar material as they do on the light one.

#include <cairo.h>

#include "shell/shell.h"

namespace kestrimo::shell::gtk {

enum class ButtonKind { Close, Minimize, Maximize };

struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
  bool operator==(const Rgb&) const = default;
};

struct ButtonColors {
  Rgb fill;
  Rgb rim;
  Rgb symbol;
};

ButtonColors button_colors(ButtonKind kind, Theme theme);

struct ButtonLook {
  ButtonKind kind = ButtonKind::Close;
  Theme theme = Theme::Light;
  bool symbol_shown = false;
  bool pressed = false;
};

// Diameter of the round button, points; the button's frame is a little
// larger so the rim is never clipped.
inline constexpr double kButtonDiameter = 12;
inline constexpr double kButtonFrameSize = 14;

// Paints the button centred in a kButtonFrameSize square at the origin of
// `cairo`'s user space.
void paint_button(cairo_t* cairo, const ButtonLook& look);

}  // namespace kestrimo::shell::gtk
