/*
 * Paints a window button with cairo: a filled circle in the button's theme colour, a thin rim just
 * inside it, and optionally its symbol, all centred in the button's frame. button_colors picks the
 * fill, rim and symbol colours for each kind and theme, and a pressed button darkens fill and rim
 * to 78%. paint_button saves and restores the cairo state, so the caller's transform and source
 * survive.
 */
#include "shell/gtk/chrome/button_paint.h"

#include <numbers>

namespace kestrimo::shell::gtk {

namespace {

// Unpacks 0xRRGGBB into channels in 0..1; for example, 0x336699 gives 0.2, 0.4 and 0.6.
constexpr Rgb hex(unsigned value) {
  return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

Rgb scaled(Rgb colour, double factor) {
  return {colour.red * factor, colour.green * factor, colour.blue * factor};
}

void set_source(cairo_t* cairo, Rgb colour) {
  cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
}

// Symbols are drawn within a square of this half-size around the centre.
constexpr double kSymbolHalf = 2.75;

// Draws around the origin, so the caller must already have translated to the button's centre and
// set the source colour; the Minimize and Maximize strokes reach slightly past kSymbolHalf.
void paint_symbol(cairo_t* cairo, ButtonKind kind) {
  cairo_set_line_width(cairo, 1.25);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  switch (kind) {
    case ButtonKind::Close:
      cairo_move_to(cairo, -kSymbolHalf, -kSymbolHalf);
      cairo_line_to(cairo, kSymbolHalf, kSymbolHalf);
      cairo_move_to(cairo, kSymbolHalf, -kSymbolHalf);
      cairo_line_to(cairo, -kSymbolHalf, kSymbolHalf);
      break;
    case ButtonKind::Minimize:
      cairo_move_to(cairo, -kSymbolHalf - 0.5, 0);
      cairo_line_to(cairo, kSymbolHalf + 0.5, 0);
      break;
    case ButtonKind::Maximize:
      cairo_move_to(cairo, -kSymbolHalf - 0.25, 0);
      cairo_line_to(cairo, kSymbolHalf + 0.25, 0);
      cairo_move_to(cairo, 0, -kSymbolHalf - 0.25);
      cairo_line_to(cairo, 0, kSymbolHalf + 0.25);
      break;
  }
  cairo_stroke(cairo);
}

}  // namespace

ButtonColors button_colors(ButtonKind kind, Theme theme) {
  const bool dark = theme == Theme::Dark;
  switch (kind) {
    case ButtonKind::Close:
      return dark ? ButtonColors{hex(0xE0483E), hex(0xF07A72), hex(0x5C0A06)}
                  : ButtonColors{hex(0xFF5F57), hex(0xE0443E), hex(0x4D0000)};
    case ButtonKind::Minimize:
      return dark ? ButtonColors{hex(0xDFA424), hex(0xEFC45E), hex(0x5A3A00)}
                  : ButtonColors{hex(0xFEBC2E), hex(0xDEA123), hex(0x985712)};
    case ButtonKind::Maximize:
      return dark ? ButtonColors{hex(0x22AE38), hex(0x5ACB6A), hex(0x004D00)}
                  : ButtonColors{hex(0x28C840), hex(0x1AAB29), hex(0x0A6500)};
  }
  // Reached only for a kind value outside the three enumerators, and yields default-constructed
  // colours.
  return {};
}

void paint_button(cairo_t* cairo, const ButtonLook& look) {
  const ButtonColors colours = button_colors(look.kind, look.theme);
  cairo_save(cairo);
  cairo_translate(cairo, kButtonFrameSize / 2, kButtonFrameSize / 2);
  const double radius = kButtonDiameter / 2;

  // Drawn at the origin after the translation, so the circle is centred in the frame whatever the
  // diameter.
  cairo_arc(cairo, 0, 0, radius, 0, 2 * std::numbers::pi);
  set_source(cairo, look.pressed ? scaled(colours.fill, 0.78) : colours.fill);
  cairo_fill(cairo);

  // The rim sits just inside the circle.
  cairo_arc(cairo, 0, 0, radius - 0.25, 0, 2 * std::numbers::pi);
  cairo_set_line_width(cairo, 0.5);
  set_source(cairo, look.pressed ? scaled(colours.rim, 0.78) : colours.rim);
  cairo_stroke(cairo);

  if (look.symbol_shown) {
    set_source(cairo, colours.symbol);
    paint_symbol(cairo, look.kind);
  }
  cairo_restore(cairo);
}

}  // namespace kestrimo::shell::gtk
