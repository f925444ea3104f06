#pragma once
// The process-wide pointer monitor: left-button drags (motion with the
// primary button held) and primary-button releases anywhere in the
// application, seen by a GDK event handler of ours before GTK dispatches
// them, and passed on unchanged. Positions are root (screen) coordinates in
// points. Main thread only.

#include <functional>
#include <map>
#include <memory>

#include <gtk/gtk.h>

#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class PointerMonitor {
 public:
  PointerMonitor() = default;
  PointerMonitor(const PointerMonitor&) = delete;
  PointerMonitor& operator=(const PointerMonitor&) = delete;
  ~PointerMonitor() { uninstall(); }

  // Puts our handler in front of GTK's dispatch, for the life of the loop.
  void install();
  void uninstall();
  Subscription subscribe(std::function<void(const PointerEvent&)> handler);

  // Where the pointer is and whether the primary button is held.
  static Result<PointerState> state();

 private:
  struct Subscribers {
    std::map<int, std::function<void(const PointerEvent&)>> handlers;
    int next_id = 0;
  };
  static void on_event(GdkEvent* event, gpointer self) noexcept;

  std::shared_ptr<Subscribers> subscribers_ = std::make_shared<Subscribers>();
  bool installed_ = false;
};

}  // namespace kestrimo::shell::gtk
