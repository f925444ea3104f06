/*
 * Builds the one-line script that hands the window's resize and full-screen flags to the page's
 * chrome refresh call.
 */
#include "traffic_lights/refresh_script.h"

namespace kestrimo::traffic_lights {

std::string refresh_script(bool can_resize, bool fullscreen) {
  auto word = [](bool value) { return value ? "true" : "false"; };
  return std::string("window.__kestrimoChrome?.refresh(") + word(can_resize) + ", " +
         word(fullscreen) + ");";
}

}  // namespace kestrimo::traffic_lights
