/*
 * Places the window buttons, either from the page's validated command or at start-up with
 * kStartupGeometry; both paths end in place_buttons on the main thread.
 */
#include "desktop_chrome/traffic_light_sync.h"

#include <utility>

#include "desktop_chrome/gate.h"
#include "desktop_chrome/traffic_light_geometry.h"
#include "traffic_lights/controller.h"

namespace kestrimo::desktop_chrome {

namespace {

// Main thread: the window's controller takes the geometry and lays out.
void place_buttons(const shell::AppHandle& app, const shell::WindowRef& window,
                   traffic_lights::Geometry geometry) {
  auto controller = traffic_lights::set_geometry(window, geometry, app);
  controller->store(geometry);
  controller->layout();
}

}  // namespace

Status desktop_sync_traffic_lights(const shell::AppHandle& app, const shell::WebviewRef& webview,
                                   double x, double y, double spacing) {
  if (auto allowed = authorize(*webview); !allowed) return allowed;
  // Ranges are checked on the calling thread, so a rejected geometry is reported to the page and
  // nothing is posted.
  auto geometry = checked_geometry(x, y, spacing);
  if (!geometry) return fail(geometry.error());
  return app->post_to_main([app, webview, geometry = *geometry] {
    // The window is looked up only when the task runs; a webview without one by then leaves the
    // buttons as they are.
    auto window = webview->window();
    if (window) place_buttons(app, *window, geometry);
  });
}

void install_initial_traffic_lights(const shell::AppHandle& app, const shell::WindowRef& window) {
  place_buttons(app, window, kStartupGeometry);
}

}  // namespace kestrimo::desktop_chrome
