#include "shell/gtk/window_frame.h"

#include <algorithm>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace kestrimo::shell::gtk {

namespace {

bool client_side_decorated(GtkWindow* window) {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
  return gtk_style_context_has_class(style, GTK_STYLE_CLASS_CSD) ||
         gtk_style_context_has_class(style, "solid-csd");
}

}  // namespace

Margins shadow_margins(GtkWindow* window) {
  GtkWidget* toplevel = GTK_WIDGET(window);
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  GdkWindow* surface = gtk_widget_get_window(toplevel);
  if (content == nullptr || surface == nullptr || !gtk_widget_get_realized(content)) return {};
  int x = 0;
  int y = 0;
  if (!gtk_widget_translate_coordinates(content, toplevel, 0, 0, &x, &y)) return {};
  const int width = gtk_widget_get_allocated_width(content);
  const int height = gtk_widget_get_allocated_height(content);
  // Unallocated widgets report 1x1; the surface is then not laid out yet.
  if (width <= 1 || height <= 1) return {};
  // A title bar drawn by the window itself is part of the visible window.
  int top = y;
  GtkWidget* title_bar = gtk_window_get_titlebar(window);
  int title_x = 0;
  int title_y = 0;
  if (title_bar != nullptr && gtk_widget_get_mapped(title_bar) && gtk_widget_get_allocated_height(title_bar) > 1 &&
      gtk_widget_translate_coordinates(title_bar, toplevel, 0, 0, &title_x, &title_y)) {
    top = std::min(top, title_y);
  }
  // Both allocations, not the surface's size: in the middle of a resize the
  // surface has its new size while the widgets still have their last one.
  return {double(x), double(gtk_widget_get_allocated_width(toplevel) - x - width), double(top),
          double(gtk_widget_get_allocated_height(toplevel) - y - height)};
}

Rect visible_frame(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window == nullptr) {
    // Not on the server yet: what the window will ask for.
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &width, &height);
    return {double(x), double(y), double(width), double(height)};
  }
  if (client_side_decorated(window)) {
    int x = 0, y = 0;
    gdk_window_get_origin(gdk_window, &x, &y);
    const Margins margins = shadow_margins(window);
    return {x + margins.left, y + margins.top,
            gdk_window_get_width(gdk_window) - margins.left - margins.right,
            gdk_window_get_height(gdk_window) - margins.top - margins.bottom};
  }
  // The window manager's frame, where it draws one, is part of the window.
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk_window, &outer);
  return {double(outer.x), double(outer.y), double(outer.width), double(outer.height)};
}

void set_visible_frame(GtkWindow* window, const Rect& frame) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window == nullptr) {
    gtk_window_move(window, int(frame.x), int(frame.y));
    gtk_window_resize(window, int(frame.width), int(frame.height));
    return;
  }
  if (client_side_decorated(window)) {
    const Margins margins = shadow_margins(window);
    gdk_window_move_resize(gdk_window, int(frame.x - margins.left), int(frame.y - margins.top),
                           int(frame.width + margins.left + margins.right),
                           int(frame.height + margins.top + margins.bottom));
    return;
  }
  // The window manager places its frame's corner where asked (north-west
  // gravity) and puts the window inside it, so only the size loses the
  // frame's borders.
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk_window, &outer);
  int x = 0, y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  const int left = x - outer.x;
  const int top = y - outer.y;
  const int right = outer.width - gdk_window_get_width(gdk_window) - left;
  const int bottom = outer.height - gdk_window_get_height(gdk_window) - top;
  gdk_window_move_resize(gdk_window, int(frame.x), int(frame.y), int(frame.width) - left - right,
                         int(frame.height) - top - bottom);
}

void set_theme_variant(GtkWindow* window, bool dark) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
    gdk_x11_window_set_theme_variant(gdk_window, const_cast<char*>(dark ? "dark" : "light"));
  }
#else
  (void)window;
  (void)dark;
#endif
}

}  // namespace kestrimo::shell::gtk
