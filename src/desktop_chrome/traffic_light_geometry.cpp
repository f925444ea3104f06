/*
 * Validates the page's requested button geometry against fixed inclusive ranges.
 */
#include "desktop_chrome/traffic_light_geometry.h"

#include <cmath>
#include <string>

namespace kestrimo::desktop_chrome {

namespace {

bool within(double value, double lowest, double highest) {
  // isfinite rejects NaN and infinities; 8 passes as an x, while 7.9 or 240.5 fails.
  return std::isfinite(value) && value >= lowest && value <= highest;
}

}  // namespace

Result<traffic_lights::Geometry> checked_geometry(double x, double y, double spacing) {
  if (!within(x, 8, 240) || !within(y, 8, 80) || !within(spacing, 8, 64)) {
    return fail(std::string(kInvalidGeometry));
  }
  return traffic_lights::Geometry{x, y, spacing};
}

}  // namespace kestrimo::desktop_chrome
