// What a window does when asked: showing, state changes, geometry, moves.
#include <cmath>

#include "shell/gtk/focus_time.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/window_core.h"
#include "shell/gtk/window_frame.h"

namespace kestrimo::shell::gtk {

// The staged main webview is moved into the window first, so the page it already drew is in place
// when the window is presented.
Status WindowCore::show() {
  unstage_main_webview();
  gtk_window_present(window_.get());
  return ok();
}

Status WindowCore::hide() {
  gtk_widget_hide(GTK_WIDGET(window_.get()));
  return ok();
}

Status WindowCore::focus() {
  // Unlike show(), passes an explicit timestamp from focus_time with the request to raise and
  // focus the window.
  gtk_window_present_with_time(window_.get(), focus_time(window_.get()));
  return ok();
}

Status WindowCore::minimize() {
  // Refused when the window was made not minimizable; unminimize has no such check.
  if (!minimizable_) return fail("the window cannot be minimized");
  gtk_window_iconify(window_.get());
  return ok();
}

Status WindowCore::unminimize() {
  gtk_window_deiconify(window_.get());
  return ok();
}

Status WindowCore::check_maximizable() const {
  // Shared by maximize and toggle_maximize: a window that is not resizable, or not maximizable, is
  // refused before any request reaches GTK.
  if (!gtk_window_get_resizable(window_.get())) return fail("the window cannot be resized");
  if (!maximizable_) return fail("the window cannot be maximized");
  return ok();
}

Status WindowCore::maximize() {
  if (auto allowed = check_maximizable(); !allowed) return allowed;
  gtk_window_maximize(window_.get());
  return ok();
}

Status WindowCore::unmaximize() {
  gtk_window_unmaximize(window_.get());
  return ok();
}

Status WindowCore::toggle_maximize() {
  // The check runs in both directions, so the toggle cannot unmaximize a window that is not
  // maximizable either; the current state is read from GDK at call time.
  if (auto allowed = check_maximizable(); !allowed) return allowed;
  if (state().maximized) {
    gtk_window_unmaximize(window_.get());
  } else {
    gtk_window_maximize(window_.get());
  }
  return ok();
}

Status WindowCore::set_fullscreen(bool fullscreen) {
  // Asking for the state the window already has returns at once and emits no Will event.
  if (state().fullscreen == fullscreen) return ok();
  // GTK has no "will" moment of its own; this is where ours starts.
  if (fullscreen) {
    emit(WindowEvent::Kind::WillEnterFullscreen);
    gtk_window_fullscreen(window_.get());
  } else {
    emit(WindowEvent::Kind::WillExitFullscreen);
    gtk_window_unfullscreen(window_.get());
  }
  return ok();
}

WindowState WindowCore::state() const {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  // Before the window has a GDK surface it counts as withdrawn: not maximized, minimized,
  // fullscreen or visible.
  const GdkWindowState bits = gdk_window != nullptr ? gdk_window_get_state(gdk_window) : GDK_WINDOW_STATE_WITHDRAWN;
  WindowState state;
  state.maximized = (bits & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  state.minimized = (bits & GDK_WINDOW_STATE_ICONIFIED) != 0;
  state.fullscreen = (bits & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  state.focused = gtk_window_is_active(window_.get()) != FALSE;
  // Visible means neither withdrawn nor iconified; a maximized or fullscreen window is visible.
  state.visible = (bits & (GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED)) == 0;
  return state;
}

bool WindowCore::is_resizable() const { return gtk_window_get_resizable(window_.get()) != FALSE; }

Status WindowCore::set_theme(Theme theme) {
  theme_ = theme;
  const bool dark = theme == Theme::Dark;
  // All in this turn of the loop, so the next frame shows everything
  // switched; nothing here animates. The application's dark preference is
  // what GTK's menus (the F10 popup) and WebKit's colour scheme follow.
  if (material_) material_->set_theme(theme);
  if (buttons_) buttons_->set_theme(theme);
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window_.get()));
  gboolean prefers_dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
  // The shared setting is written only when it differs, so setting the same theme again changes
  // nothing in GtkSettings.
  if ((prefers_dark != FALSE) != dark) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }
  // Set last; before the window is realized this does nothing, as set_theme_variant needs a GDK
  // window.
  set_theme_variant(window_.get(), dark);
  return ok();
}

Status WindowCore::set_button_geometry(ButtonGeometry geometry) {
  if (!buttons_) return fail("the window has no buttons of its own");
  // A NaN or infinite field is refused before the buttons are moved.
  if (!std::isfinite(geometry.x) || !std::isfinite(geometry.y) || !std::isfinite(geometry.spacing)) {
    return fail("the button geometry must be finite");
  }
  buttons_->place(geometry);
  return ok();
}

Status WindowCore::request_close() {
  if (!closable_) return fail("the window cannot be closed");
  // Closing the window is how the user ends the application.
  app_.request_exit();
  return ok();
}

PixelSize WindowCore::inner_size() const {
  int width = 0;
  int height = 0;
  // Once realized, the overlay's allocation is the visible window without the shadow, in points.
  if (gtk_widget_get_realized(overlay_)) {
    width = gtk_widget_get_allocated_width(overlay_);
    height = gtk_widget_get_allocated_height(overlay_);
  } else {
    // Never shown: the size it will open at.
    gtk_window_get_size(window_.get(), &width, &height);
  }
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
  // Points become pixels by the integer scale, negatives clamped to zero: an 800 by 600 overlay at
  // scale 2 gives 1600 by 1200.
  return {std::uint32_t(std::max(width, 0) * scale), std::uint32_t(std::max(height, 0) * scale)};
}

double WindowCore::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_.get())); }

Rect WindowCore::frame() const { return visible_frame(window_.get()); }

Status WindowCore::set_frame(Rect frame) {
  // A zero or negative size is refused as well as any non-finite value, so set_visible_frame gets
  // a usable rectangle from here.
  if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.width) ||
      !std::isfinite(frame.height) || frame.width <= 0 || frame.height <= 0) {
    return fail("the frame must be finite and not empty");
  }
  set_visible_frame(window_.get(), frame);
  return ok();
}

void WindowCore::note_primary_press(double root_x, double root_y, guint32 time) {
  // Each press replaces the previous one; start_dragging and begin_resize_drag use only the
  // latest.
  last_press_ = Press{{root_x, root_y}, time};
}

Status WindowCore::check_primary_press() const {
  GtkWidget* widget = GTK_WIDGET(window_.get());
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window == nullptr || !gtk_widget_get_visible(widget)) return fail("the window is not shown");
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  if (pointer == nullptr) return fail("no pointer device");
  GdkModifierType buttons{};
  // The live button state is polled, so a press since released fails even though last_press_ still
  // holds it.
  gdk_device_get_state(pointer, gdk_window, nullptr, &buttons);
  // Moving without a held button would leave the window glued to the
  // pointer until the next click.
  if ((buttons & GDK_BUTTON1_MASK) == 0 || !last_press_) return fail("no primary-button press in progress");
  return ok();
}

Status WindowCore::start_dragging() {
  // check_primary_press has made sure last_press_ is set before it is read below.
  if (auto pressed = check_primary_press(); !pressed) return pressed;
  // From where the press was: the window keeps the offset it had from the
  // pointer there, and follows the whole way.
  gtk_window_begin_move_drag(window_.get(), GDK_BUTTON_PRIMARY, int(last_press_->root.x),
                             int(last_press_->root.y), last_press_->time);
  return ok();
}

Status WindowCore::begin_resize_drag(WindowEdge edge) {
  if (auto pressed = check_primary_press(); !pressed) return pressed;
  // Indexed by the WindowEdge value, so the entries must stay in that enumeration's order.
  static constexpr GdkWindowEdge kEdges[] = {
      GDK_WINDOW_EDGE_NORTH,      GDK_WINDOW_EDGE_SOUTH,      GDK_WINDOW_EDGE_EAST,
      GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_NORTH_WEST,
      GDK_WINDOW_EDGE_SOUTH_EAST, GDK_WINDOW_EDGE_SOUTH_WEST,
  };
  gtk_window_begin_resize_drag(window_.get(), kEdges[static_cast<int>(edge)], GDK_BUTTON_PRIMARY,
                               int(last_press_->root.x), int(last_press_->root.y), last_press_->time);
  return ok();
}

}  // namespace kestrimo::shell::gtk
