#include "desktop_chrome/edge_resize.h"

#include <limits>
#include <memory>
#include <utility>

#include "desktop_chrome/frame_after_drag.h"
#include "desktop_chrome/gate.h"
#include "desktop_chrome/screen_flip.h"

namespace kestrimo::desktop_chrome {

thread_local std::optional<ResizeSession> RESIZE_SESSION;

namespace {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// INSTALL_RESIZE_MONITOR: the monitor's subscription, kept in the
// application's state, whose presence says the monitor is installed.
struct ResizeMonitor {
  shell::Subscription subscription;
};

shell::WindowEdge window_edge(Edge edge) {
  switch (edge) {
    case Edge::North: return shell::WindowEdge::North;
    case Edge::South: return shell::WindowEdge::South;
    case Edge::East: return shell::WindowEdge::East;
    case Edge::West: return shell::WindowEdge::West;
    case Edge::NorthEast: return shell::WindowEdge::NorthEast;
    case Edge::NorthWest: return shell::WindowEdge::NorthWest;
    case Edge::SouthEast: return shell::WindowEdge::SouthEast;
    case Edge::SouthWest: return shell::WindowEdge::SouthWest;
  }
  return shell::WindowEdge::North;
}

bool window_visible(shell::Window& window) {
  auto state = window.state();
  return state && state->visible;
}

void follow_drag(const shell::PointerEvent& event) {
  if (!RESIZE_SESSION) return;
  // A copy: moving the window runs other main-thread code (the button
  // layout answers the resize) that must not find the slot in use.
  const ResizeSession session = *RESIZE_SESSION;
  if (!window_visible(*session.window)) {
    RESIZE_SESSION.reset();
    return;
  }
  const shell::Point mouse = to_bottom_up(event.position);
  const shell::Rect frame =
      frame_after_drag(session.start_frame, session.edge, session.min_size, session.max_size,
                       mouse.x - session.start_mouse.x, mouse.y - session.start_mouse.y);
  auto current = session.window->frame();
  if (current && to_bottom_up(*current) == frame) return;
  (void)session.window->set_frame(to_top_down(frame));
}

void on_pointer_event(const shell::PointerEvent& event) {
  switch (event.kind) {
    case shell::PointerEvent::Kind::LeftDragged:
      follow_drag(event);
      break;
    case shell::PointerEvent::Kind::LeftReleased:
      RESIZE_SESSION.reset();
      break;
  }
}

}  // namespace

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
  return app->post_to_main([app, window = *window, edge] { begin_resize(app, window, edge); });
}

void begin_resize(const shell::AppHandle& app, const shell::WindowRef& window, Edge edge) {
  if (!app->places_windows()) {
    // Only the compositor can resize here; it follows the pointer itself
    // from the press in progress. A press already released fails there.
    (void)window->begin_resize_drag(window_edge(edge));
    return;
  }
  auto pointer = app->pointer_state();
  if (!pointer || !pointer->left_pressed) return;
  auto frame = window->frame();
  auto min_size = window->min_size();
  auto max_size = window->max_size();
  if (!frame || !min_size || !max_size) return;
  RESIZE_SESSION = ResizeSession{
      .window = window,
      .start_mouse = to_bottom_up(pointer->position),
      .start_frame = to_bottom_up(*frame),
      .min_size = *min_size,
      .max_size = max_size->value_or(shell::Size{kUnlimited, kUnlimited}),
      .edge = edge,
  };
}

void install_resize_monitor(const shell::AppHandle& app) {
  auto& state = app->state();
  if (state.try_get<ResizeMonitor>() != nullptr) return;
  auto monitor = std::make_shared<ResizeMonitor>();
  monitor->subscription = app->monitor_pointer(on_pointer_event);
  state.manage(std::move(monitor));
}

}  // namespace kestrimo::desktop_chrome
