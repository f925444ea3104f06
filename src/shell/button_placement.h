#pragma once
// Where a window's own buttons go for a requested geometry: snapped to whole
// device pixels, and clamped so that every button stays inside the window's
// top strip. Both shell implementations place their buttons with it. No
// toolkit, no state.

#include "shell/shell.h"

namespace kestrimo::shell {

// The scale to snap with: the backing scale factor, but at least 1, and 1
// when it is not a number.
double snapping_scale(double backing_scale_factor);

// `value` moved to the nearest whole device pixel at `scale` (halves away
// from zero).
double snap(double value, double scale);

// The close button's centre (cx, cy) and the spacing sp, in window points,
// snapped. A centre stays at least half a button plus 2 points from the top
// and left, neighbours at least a button plus 4 points apart.
struct ButtonPlacement {
  double cx = 0;
  double cy = 0;
  double sp = 0;
  bool operator==(const ButtonPlacement&) const = default;
};
ButtonPlacement button_placement(const ButtonGeometry& requested, double button_width,
                                 double button_height, double backing_scale_factor);

}  // namespace kestrimo::shell
