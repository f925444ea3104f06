#pragma once
// The arithmetic of the window-button layout: snapping to whole device
// pixels and the clamps that keep every button inside the title-bar strip.
// No toolkit, no state.

namespace kestrimo::traffic_lights {

// Where the page asks the buttons to sit, in window points from the
// window's top-left corner: the close button's centre (x, y) and the
// distance between neighbouring centres.
struct Geometry {
  double x = 0;
  double y = 0;
  double spacing = 0;
  bool operator==(const Geometry&) const = default;
};

// The scale to snap with: the backing scale factor, but at least 1, and 1
// when it is not a number.
double snapping_scale(double backing_scale_factor);

// `value` moved to the nearest whole device pixel at `scale` (halves away
// from zero).
double snap(double value, double scale);

// Where the buttons go: the close button's centre (cx, cy) and the spacing
// sp, snapped. A centre stays at least half a button plus 2 points from the
// top and left, neighbours at least a button plus 4 points apart.
struct Placement {
  double cx = 0;
  double cy = 0;
  double sp = 0;
  bool operator==(const Placement&) const = default;
};
Placement placement(const Geometry& requested, double button_width, double button_height,
                    double backing_scale_factor);

}  // namespace kestrimo::traffic_lights
