/*
 * Replaces GDK's event handler with one that turns primary-button drags and releases into
 * PointerEvents for subscribers, then passes every event on to gtk_main_do_event. Subscribers sit
 * in a shared map keyed by rising ids. A Subscription holds only a weak pointer to that map, so
 * cancelling it after the monitor is gone does nothing. state() reads the pointer directly instead
 * of waiting for events.
 */
#include "shell/gtk/pointer_monitor.h"

#include <optional>
#include <utility>
#include <vector>

namespace kestrimo::shell::gtk {

namespace {

std::optional<PointerEvent> pointer_event_of(const GdkEvent* event) {
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
      // Motion without button 1 held is not a drag, so it is not reported.
      if ((event->motion.state & GDK_BUTTON1_MASK) == 0) return std::nullopt;
      return PointerEvent{PointerEvent::Kind::LeftDragged, {event->motion.x_root, event->motion.y_root}};
    case GDK_BUTTON_RELEASE:
      if (event->button.button != GDK_BUTTON_PRIMARY) return std::nullopt;
      return PointerEvent{PointerEvent::Kind::LeftReleased, {event->button.x_root, event->button.y_root}};
    default:
      return std::nullopt;
  }
}

}  // namespace

void PointerMonitor::install() {
  if (installed_) return;
  gdk_event_handler_set(on_event, this, nullptr);
  installed_ = true;
}

void PointerMonitor::uninstall() {
  if (!installed_) return;
  // GTK's own dispatch, as gtk_init left it.
  gdk_event_handler_set(+[](GdkEvent* event, gpointer) noexcept { gtk_main_do_event(event); }, nullptr, nullptr);
  installed_ = false;
}

void PointerMonitor::on_event(GdkEvent* event, gpointer self) noexcept {
  auto& monitor = *static_cast<PointerMonitor*>(self);
  // Events are still dispatched when there are no subscribers; only the conversion is skipped.
  if (!monitor.subscribers_->handlers.empty()) {
    if (auto pointer_event = pointer_event_of(event)) {
      // A copy: a handler may unsubscribe, itself or another.
      std::vector<std::function<void(const PointerEvent&)>> handlers;
      for (const auto& [id, handler] : monitor.subscribers_->handlers) handlers.push_back(handler);
      for (const auto& handler : handlers) handler(*pointer_event);
    }
  }
  gtk_main_do_event(event);
}

Subscription PointerMonitor::subscribe(std::function<void(const PointerEvent&)> handler) {
  // Ids increase, so the map calls handlers in the order they subscribed.
  const int id = subscribers_->next_id++;
  subscribers_->handlers.emplace(id, std::move(handler));
  return Subscription([weak = std::weak_ptr<Subscribers>(subscribers_), id] {
    if (auto subscribers = weak.lock()) subscribers->handlers.erase(id);
  });
}

Result<PointerState> PointerMonitor::state() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return fail("no display");
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (pointer == nullptr) return fail("no pointer device");
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  double x = 0;
  double y = 0;
  GdkModifierType buttons{};
  // Read against the root window, so x and y are screen coordinates.
  gdk_window_get_device_position_double(root, pointer, &x, &y, &buttons);
  return PointerState{{x, y}, (buttons & GDK_BUTTON1_MASK) != 0};
}

}  // namespace kestrimo::shell::gtk
