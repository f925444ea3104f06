/*
 * Clamps a requested button geometry to its minimums and rounds each value to the device-pixel
 * grid of the backing scale, floored at 1.
 */
#include "shell/button_placement.h"

#include <algorithm>
#include <cmath>

namespace kestrimo::shell {

double snapping_scale(double backing_scale_factor) {
  // Written so that NaN fails the test too.
  return backing_scale_factor >= 1 ? backing_scale_factor : 1;
}

double snap(double value, double scale) { return std::round(value * scale) / scale; }

ButtonPlacement button_placement(const ButtonGeometry& requested, double button_width,
                                 double button_height, double backing_scale_factor) {
  const double s = snapping_scale(backing_scale_factor);
  // For example, width 12 and x 5 at scale 2 give max(5, 8) = 8, which snaps to 8.
  return {
      .cx = snap(std::max(requested.x, button_width / 2 + 2), s),
      .cy = snap(std::max(requested.y, button_height / 2 + 2), s),
      .sp = snap(std::max(requested.spacing, button_width + 4), s),
  };
}

}  // namespace kestrimo::shell
