#include "desktop_chrome/edge_resize.h"

#include "desktop_chrome/gate.h"

namespace kestrimo::desktop_chrome {

Status desktop_begin_resize(const shell::AppHandle& app, const shell::WebviewRef& webview,
                            Edge edge) {
  if (auto allowed = authorize(*webview); !allowed) return allowed;
  auto window = webview->window();
  if (!window) return fail(window.error());
  auto resizable = (*window)->is_resizable();
  if (!resizable) return fail(resizable.error());
  if (!*resizable) return ok();
  auto fullscreen = (*window)->is_fullscreen();
  if (!fullscreen) return fail(fullscreen.error());
  if (*fullscreen) return ok();
  return app->post_to_main([window = *window, edge] { begin_resize(window, edge); });
}

void begin_resize(const shell::WindowRef& window, Edge edge) {
  // Fails when the button was released before this task ran: then there is
  // no resize to start, and nothing to report.
  (void)window->begin_resize_drag(window_edge(edge));
}

}  // namespace kestrimo::desktop_chrome
