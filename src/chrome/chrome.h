#pragma once
// The native window chrome: what KESTRIMO's window-button controller and
// edge resize need of a window beyond the window shell. A window has three
// round buttons of its own (close, minimise, maximise), held in a title-bar
// strip along its top edge; the page decides where they sit, the controller
// in traffic_lights places them. The chrome also reports the moments when
// the buttons may need placing again, and switches the window between the
// light and the dark appearance (sidebar material and buttons together).
//
// No toolkit here: chrome/gtk implements it on GTK 3, chrome/memory in
// memory for the unit tests.
//
// Threads: main thread only, like the toolkit objects behind it.
//
// Coordinates: window points, top-down, with the origin at the top-left
// corner of the visible window. Every view reports and takes its frame in
// these coordinates, whatever view it sits in.

#include <functional>
#include <memory>

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::chrome {

using shell::Point;
using shell::Rect;
using shell::Subscription;

enum class Appearance { Light, Dark };

enum class ButtonKind { Close, Minimize, Maximize };

// The moments the chrome reports about its window, named after what
// happened to the window.
enum class Notification {
  DidResize,                   // the window's size changed
  DidUpdate,                   // anything that may have moved the title bar
  DidBecomeKey,                // the window took the keyboard focus
  DidEndLiveResize,            // an interactive resize ended (button released)
  DidChangeBackingProperties,  // the scale factor changed
  WillEnterFullScreen,
  WillExitFullScreen,
  DidEnterFullScreen,
  DidExitFullScreen,
  WillClose,
};

// A part of the title bar: the strip, or one of its buttons.
class View {
 public:
  virtual ~View() = default;

  virtual Rect frame() const = 0;
  // Moving a view moves the views inside it along with it.
  virtual void set_frame(Rect frame) = 0;
  // Moves the view without changing its size.
  virtual void set_frame_origin(Point origin) = 0;
  // The view this one sits in, or nullptr.
  virtual std::shared_ptr<View> superview() const = 0;

  // While set, every change of the view's frame is reported to the frame
  // observers at once, from inside the call that made it.
  virtual bool posts_frame_changes() const = 0;
  virtual void set_posts_frame_changes(bool posts) = 0;
  virtual Subscription observe_frame_changes(std::function<void()> observer) = 0;
};

// The chrome of one window. Held by the window it belongs to: once the
// window is gone, so is its chrome, and weak references to it expire.
class Window {
 public:
  virtual ~Window() = default;

  // The window's own button of that kind, or nullptr when the window has
  // none (no maximise button on a window that cannot be maximised).
  virtual std::shared_ptr<View> button(ButtonKind kind) const = 0;

  // Height of the visible window, points.
  virtual double frame_height() const = 0;
  // Device pixels per point.
  virtual double backing_scale_factor() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_resizable() const = 0;

  virtual Appearance appearance() const = 0;
  // Switches the sidebar material and the window's own widgets to
  // `appearance` together, at once, without a cross-fade.
  virtual void set_appearance(Appearance appearance) = 0;

  // Calls `observer` whenever `notification` happens to the window, from
  // inside the toolkit's delivery of that moment.
  virtual Subscription observe(Notification notification, std::function<void()> observer) = 0;
};

// Which buttons a window's chrome gets.
struct WindowButtons {
  bool close = true;
  bool minimize = true;
  bool maximize = true;
};

// Finds or makes the chrome of the shell's windows.
class Provider {
 public:
  virtual ~Provider() = default;
  // The chrome of `window`, made on the first call with the buttons that
  // `buttons` names; later calls return the same object and ignore
  // `buttons`. Fails when the window is closed or has no native window the
  // chrome can work with. Main thread.
  virtual Result<std::shared_ptr<Window>> window_for(const shell::AppHandle& app,
                                                     const shell::WindowRef& window,
                                                     WindowButtons buttons = {}) = 0;
};

}  // namespace kestrimo::chrome
