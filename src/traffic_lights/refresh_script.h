#pragma once
// The call that tells the chrome page script whether the window can be
// resized from its edges and whether it is full screen. A page without the
// chrome script ignores it.

#include <string>

namespace kestrimo::traffic_lights {

// "window.__kestrimoChrome?.refresh(<canResize>, <fullscreen>);"
std::string refresh_script(bool can_resize, bool fullscreen);

}  // namespace kestrimo::traffic_lights
