#pragma once
// The window-button controller: keeps the place the product page asked for
// the main window's own buttons and hands it to the window, which holds them
// there (through resizes, maximising, scale changes and full screen). After
// each full-screen transition it tells the page the window's mode anew.
//
// Main thread only. The controller refers to its window through a handle
// and never keeps it alive; `MAIN` keeps the one controller alive between
// events, and is emptied when that window closes.

#include <memory>

#include "shell/shell.h"

namespace kestrimo::traffic_lights {

using Geometry = shell::ButtonGeometry;

class Controller : public std::enable_shared_from_this<Controller> {
 public:
  // A controller for `window` with the requested geometry; it follows the
  // window's events from now on but does not lay out yet.
  static std::shared_ptr<Controller> create(const shell::WindowRef& window, Geometry geometry,
                                            shell::AppHandle app);
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Replaces the requested geometry (the next layout applies it).
  void store(Geometry geometry) { geometry_ = geometry; }
  Geometry geometry() const { return geometry_; }
  // Hands the geometry to the window; a closed window changes nothing.
  void layout();

  const shell::WindowRef& window() const { return window_; }

 private:
  struct Key {
    explicit Key() = default;  // only create() makes one
  };

 public:
  Controller(Key, shell::WindowRef window, Geometry geometry, shell::AppHandle app);

 private:
  void on_window_event(const shell::WindowEvent& event);

  std::weak_ptr<shell::App> app_;
  shell::WindowRef window_;
  Geometry geometry_;
  bool fullscreen_ = false;
  shell::Subscription events_;
};

// The main thread's controller, if any. Emptied when its window closes or
// another window's controller takes its place, and when the thread ends.
extern thread_local std::shared_ptr<Controller> MAIN;

// The controller of `window`: the one in MAIN when it controls this very
// window, otherwise a new one that replaces it there. The caller stores the
// geometry it wants and lays out.
std::shared_ptr<Controller> set_geometry(const shell::WindowRef& window, Geometry geometry,
                                         shell::AppHandle app);

}  // namespace kestrimo::traffic_lights
