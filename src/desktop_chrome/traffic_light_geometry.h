#pragma once
// The window-button geometry the page may ask for, and where the buttons
// sit before any page has asked.

#include <string_view>

#include "core/result.h"
#include "traffic_lights/controller.h"

namespace kestrimo::desktop_chrome {

inline constexpr std::string_view kInvalidGeometry = "invalid traffic-light geometry";

// The same place as the chrome page script's fallbacks at density 1 and
// page scale 1.
inline constexpr traffic_lights::Geometry kStartupGeometry{28, 22, 23};

// The geometry when x lies in [8, 240], y in [8, 80] and spacing in
// [8, 64] (inclusive, finite); kInvalidGeometry otherwise. Nothing is
// clamped here.
Result<traffic_lights::Geometry> checked_geometry(double x, double y, double spacing);

}  // namespace kestrimo::desktop_chrome
