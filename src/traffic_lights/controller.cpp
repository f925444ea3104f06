#include "traffic_lights/controller.h"

#include <utility>

#include "traffic_lights/refresh_script.h"

namespace kestrimo::traffic_lights {

thread_local std::shared_ptr<Controller> MAIN;

std::shared_ptr<Controller> Controller::create(const shell::WindowRef& window, Geometry geometry,
                                               shell::AppHandle app) {
  auto controller = std::make_shared<Controller>(Key{}, window, geometry, std::move(app));
  // The subscription holds the controller weakly: the controller owns it,
  // not the reverse.
  std::weak_ptr<Controller> weak = controller;
  controller->events_ = window->subscribe([weak](const shell::WindowEvent& event) {
    if (auto strong = weak.lock()) strong->on_window_event(event);
  });
  return controller;
}

Controller::Controller(Key, shell::WindowRef window, Geometry geometry, shell::AppHandle app)
    : app_(app), window_(std::move(window)), geometry_(geometry) {
  fullscreen_ = window_->is_fullscreen().value_or(false);
}

void Controller::layout() { (void)window_->set_button_geometry(geometry_); }

void Controller::on_window_event(const shell::WindowEvent& event) {
  using Kind = shell::WindowEvent::Kind;
  if (event.kind == Kind::WillClose) {
    // Only this very controller leaves the slot; its last reference then
    // goes, and its subscription with it.
    if (MAIN.get() == this) MAIN.reset();
    return;
  }
  if (event.kind != Kind::StateChanged || event.state.fullscreen == fullscreen_) return;
  // A full-screen transition has ended: the page learns the window's mode.
  fullscreen_ = event.state.fullscreen;
  auto app = app_.lock();
  shell::WebviewRef webview = app ? app->webview("main") : nullptr;
  if (!webview) return;
  const bool can_resize = window_->is_resizable().value_or(false) && !fullscreen_;
  (void)webview->evaluate_script(refresh_script(can_resize, fullscreen_));
}

std::shared_ptr<Controller> set_geometry(const shell::WindowRef& window, Geometry geometry,
                                         shell::AppHandle app) {
  if (MAIN && MAIN->window() == window) return MAIN;
  auto controller = Controller::create(window, geometry, std::move(app));
  MAIN = controller;
  return controller;
}

}  // namespace kestrimo::traffic_lights
