#pragma once
// The window-button controller: holds the main window's three buttons at
// the place the product page asks for, and puts them back whenever the
// window or its title bar may have moved them (resizes, focus, scale
// changes, the end of full screen). Laying out is cheap when nothing has
// moved, so it can run on every such moment.
//
// Main thread only. The controller refers to its window weakly and never
// keeps it alive; `MAIN` keeps the one controller alive between events.

#include <memory>
#include <vector>

#include "chrome/chrome.h"
#include "shell/shell.h"
#include "traffic_lights/layout_math.h"

namespace kestrimo::traffic_lights {

// One observation of a window notification or of a view's frame changes;
// dropping it ends the observation.
class Observer {
 public:
  Observer() = default;
  explicit Observer(shell::Subscription subscription) : subscription_(std::move(subscription)) {}

 private:
  shell::Subscription subscription_;
};

// A title-bar view whose frame changes the controller follows. Dropping it
// gives the view back its own setting for reporting frame changes.
struct WatchedView {
  WatchedView(std::shared_ptr<chrome::View> view, Observer observer, bool posted_frame_changes);
  WatchedView(WatchedView&&) noexcept = default;
  WatchedView& operator=(WatchedView&&) = delete;
  ~WatchedView();

  std::shared_ptr<chrome::View> view;
  Observer observer;
  bool posted_frame_changes = false;
};

class Controller : public std::enable_shared_from_this<Controller> {
 public:
  // A controller for `window` with the requested geometry; it observes the
  // window's notifications from now on but does not lay out yet.
  static std::shared_ptr<Controller> create(const std::shared_ptr<chrome::Window>& window,
                                            Geometry geometry, shell::AppHandle app);
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  ~Controller();

  // Replaces the requested geometry (the next layout applies it).
  void store(Geometry geometry);
  Geometry geometry() const { return {x, y, spacing}; }
  // Places the buttons, or does nothing when they are where they belong.
  void layout();

  // The window, if it still exists.
  std::shared_ptr<chrome::Window> resolve_window() const { return window.lock(); }
  bool is_suspended() const { return suspended; }

 private:
  enum class Reaction { LayOut, Suspend, Resume, Close };
  struct Key {
    explicit Key() = default;  // only create() makes one
  };

 public:
  Controller(Key, const std::shared_ptr<chrome::Window>& window, Geometry geometry,
             shell::AppHandle app);

 private:
  static Observer observe(const std::shared_ptr<Controller>& controller, chrome::Window& window,
                          chrome::Notification notification, Reaction reaction);
  static Observer observe(const std::shared_ptr<Controller>& controller, chrome::View& view,
                          Reaction reaction);
  void react(Reaction reaction);
  void watch_views(std::vector<std::shared_ptr<chrome::View>> views);
  void resume();
  void close();

  shell::AppHandle app;
  std::weak_ptr<chrome::Window> window;
  double x;
  double y;
  double spacing;
  std::vector<WatchedView> watched_views;
  std::vector<Observer> observers;
  bool laying_out = false;
  bool suspended = false;
};

// The main thread's controller, if any. Emptied when the window closes or
// another window's controller takes its place, and when the thread ends.
extern thread_local std::shared_ptr<Controller> MAIN;

// The controller of `window`: the one in MAIN when it controls this very
// window, otherwise a new one that replaces it there. The caller stores the
// geometry it wants and lays out.
std::shared_ptr<Controller> set_geometry(const std::shared_ptr<chrome::Window>& window,
                                         Geometry geometry, shell::AppHandle app);

}  // namespace kestrimo::traffic_lights
