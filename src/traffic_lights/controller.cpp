#include "traffic_lights/controller.h"

#include <array>
#include <cmath>
#include <utility>

#include "traffic_lights/refresh_script.h"

namespace kestrimo::traffic_lights {

thread_local std::shared_ptr<Controller> MAIN;

namespace {

using chrome::Notification;

constexpr double kCentreTolerance = 0.001;

// The layout works in bottom-up window coordinates (y upwards from the
// bottom edge, as the button arithmetic is written); the chrome's frames are
// top-down. Both conversions are the same flip across the window's height.
chrome::Rect flip(const chrome::Rect& frame, double window_height) {
  return {frame.x, window_height - frame.y - frame.height, frame.width, frame.height};
}
chrome::Point flip(const chrome::Point& point, double window_height) {
  return {point.x, window_height - point.y};
}

chrome::Point centre(const chrome::Rect& frame) {
  return {frame.x + frame.width / 2, frame.y + frame.height / 2};
}

// Clears the re-entrancy flag on every way out of a layout.
class LayingOut {
 public:
  explicit LayingOut(bool& flag) : flag_(flag) { flag_ = true; }
  LayingOut(const LayingOut&) = delete;
  LayingOut& operator=(const LayingOut&) = delete;
  ~LayingOut() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

WatchedView::WatchedView(std::shared_ptr<chrome::View> watched, Observer frame_observer,
                         bool posted)
    : view(std::move(watched)), observer(std::move(frame_observer)), posted_frame_changes(posted) {}

WatchedView::~WatchedView() {
  if (view) view->set_posts_frame_changes(posted_frame_changes);
}

std::shared_ptr<Controller> Controller::create(const std::shared_ptr<chrome::Window>& window,
                                               Geometry geometry, shell::AppHandle app) {
  auto controller = std::make_shared<Controller>(Key{}, window, geometry, std::move(app));
  // The window's moments, in this order; each observation holds the
  // controller weakly, so the controller owns them and not the reverse.
  static constexpr std::array<std::pair<Notification, Reaction>, 10> kObservations{{
      {Notification::DidResize, Reaction::LayOut},
      {Notification::DidUpdate, Reaction::LayOut},
      {Notification::DidBecomeKey, Reaction::LayOut},
      {Notification::DidEndLiveResize, Reaction::LayOut},
      {Notification::DidChangeBackingProperties, Reaction::LayOut},
      {Notification::WillEnterFullScreen, Reaction::Suspend},
      {Notification::WillExitFullScreen, Reaction::Suspend},
      {Notification::DidEnterFullScreen, Reaction::Resume},
      {Notification::DidExitFullScreen, Reaction::Resume},
      {Notification::WillClose, Reaction::Close},
  }};
  for (const auto& [notification, reaction] : kObservations) {
    controller->observers.push_back(observe(controller, *window, notification, reaction));
  }
  return controller;
}

Controller::Controller(Key, const std::shared_ptr<chrome::Window>& controlled, Geometry geometry,
                       shell::AppHandle application)
    : app(std::move(application)),
      window(controlled),
      x(geometry.x),
      y(geometry.y),
      spacing(geometry.spacing) {}

Controller::~Controller() {
  app.reset();
  window.reset();
  watched_views.clear();  // gives each view back its own frame-change setting
  observers.clear();
}

void Controller::store(Geometry geometry) {
  x = geometry.x;
  y = geometry.y;
  spacing = geometry.spacing;
}

Observer Controller::observe(const std::shared_ptr<Controller>& controller, chrome::Window& observed,
                             Notification notification, Reaction reaction) {
  std::weak_ptr<Controller> weak = controller;
  return Observer(observed.observe(notification, [weak, reaction] {
    if (auto strong = weak.lock()) strong->react(reaction);
  }));
}

Observer Controller::observe(const std::shared_ptr<Controller>& controller, chrome::View& observed,
                             Reaction reaction) {
  std::weak_ptr<Controller> weak = controller;
  return Observer(observed.observe_frame_changes([weak, reaction] {
    if (auto strong = weak.lock()) strong->react(reaction);
  }));
}

void Controller::react(Reaction reaction) {
  switch (reaction) {
    case Reaction::LayOut:
      layout();
      break;
    case Reaction::Suspend:
      suspended = true;
      break;
    case Reaction::Resume:
      resume();
      break;
    case Reaction::Close:
      close();
      break;
  }
}

void Controller::resume() {
  suspended = false;
  auto controlled = window.lock();
  shell::WebviewRef webview = app ? app->webview("main") : nullptr;
  if (controlled && webview) {
    const bool fullscreen = controlled->is_fullscreen();
    const bool can_resize = controlled->is_resizable() && !fullscreen;
    (void)webview->evaluate_script(refresh_script(can_resize, fullscreen));
  }
  layout();
}

void Controller::close() {
  // Only this very controller leaves the slot; its last reference then goes
  // and takes its observations with it.
  if (MAIN.get() == this) MAIN.reset();
}

void Controller::layout() {
  if (suspended || laying_out) return;
  LayingOut guard(laying_out);

  auto controlled = window.lock();
  if (!controlled) return;
  // Full-screen windows keep the buttons where the toolkit puts them.
  if (controlled->is_fullscreen()) return;

  std::array<std::shared_ptr<chrome::View>, 3> buttons{
      controlled->button(chrome::ButtonKind::Close),
      controlled->button(chrome::ButtonKind::Minimize),
      controlled->button(chrome::ButtonKind::Maximize),
  };
  for (const auto& button : buttons) {
    if (!button) return;
  }
  auto container = buttons[0]->superview();
  if (!container) return;

  watch_views({container, buttons[0], buttons[1], buttons[2]});

  const chrome::Rect close_frame = buttons[0]->frame();
  const Placement at = placement({x, y, spacing}, close_frame.width, close_frame.height,
                                 controlled->backing_scale_factor());
  const double height = controlled->frame_height();

  // A strip along the top of the window whose middle lies cy below the top
  // edge.
  const chrome::Rect current = flip(container->frame(), height);
  const chrome::Rect target{current.x, height - 2 * at.cy, current.width, 2 * at.cy};

  auto button_centre_at = [&](std::size_t i) {
    return chrome::Point{at.cx + at.sp * static_cast<double>(i), height - at.cy};
  };

  bool in_place = current == target;
  for (std::size_t i = 0; in_place && i < buttons.size(); ++i) {
    const chrome::Point wanted = button_centre_at(i);
    const chrome::Point seen = flip(centre(buttons[i]->frame()), height);
    in_place = std::abs(seen.x - wanted.x) < kCentreTolerance &&
               std::abs(seen.y - wanted.y) < kCentreTolerance;
  }
  if (in_place) return;

  // The toolkit animates none of these changes, so they land at once.
  if (current != target) container->set_frame(flip(target, height));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i]->superview()) continue;
    const chrome::Rect frame = buttons[i]->frame();
    const chrome::Point wanted_centre = flip(button_centre_at(i), height);
    const chrome::Point origin{wanted_centre.x - frame.width / 2, wanted_centre.y - frame.height / 2};
    if (origin.x != frame.x || origin.y != frame.y) buttons[i]->set_frame_origin(origin);
  }
}

void Controller::watch_views(std::vector<std::shared_ptr<chrome::View>> views) {
  if (views.size() == watched_views.size()) {
    bool same = true;
    for (std::size_t i = 0; same && i < views.size(); ++i) {
      same = views[i] == watched_views[i].view;
    }
    if (same) return;
  }
  watched_views.clear();
  auto self = shared_from_this();
  for (auto& view : views) {
    const bool posted = view->posts_frame_changes();
    view->set_posts_frame_changes(true);
    Observer observer = observe(self, *view, Reaction::LayOut);
    watched_views.emplace_back(std::move(view), std::move(observer), posted);
  }
}

std::shared_ptr<Controller> set_geometry(const std::shared_ptr<chrome::Window>& window,
                                         Geometry geometry, shell::AppHandle app) {
  if (MAIN && MAIN->resolve_window() == window) return MAIN;
  auto controller = Controller::create(window, geometry, std::move(app));
  MAIN = controller;
  return controller;
}

}  // namespace kestrimo::traffic_lights
