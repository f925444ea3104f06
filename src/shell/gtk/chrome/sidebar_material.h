#pragma once
// The sidebar material: the layer painted behind the transparent main
// webview, visible wherever the page leaves its background transparent. It is
// a light (or dark) sidebar colour,
// translucent when the screen is composited so the desktop shows faintly
// through, and flat and opaque while the window is inactive (not focused).
//
// Main thread only. The material owns one reference on its widget; whoever
// places the widget in a container keeps it alive there too. Destroying the
// material stops the widget from painting anything of its own and from
// following its window.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "glib/glib_raii.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

// A colour in sRGB components from 0 to 1.
struct MaterialColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  friend bool operator==(const MaterialColor&, const MaterialColor&) = default;
};

// What the material paints for an appearance while its window is active or
// not, on a composited screen or not (without a compositor, alpha would show
// as black, so the colour is always opaque there).
MaterialColor material_color(Theme theme, bool window_active, bool composited);

class SidebarMaterial {
 public:
  static std::unique_ptr<SidebarMaterial> create(Theme theme = Theme::Light);
  SidebarMaterial(const SidebarMaterial&) = delete;
  SidebarMaterial& operator=(const SidebarMaterial&) = delete;
  ~SidebarMaterial();

  // The widget to place at the bottom of the window's content; it expands to
  // fill what it is given.
  GtkWidget* widget() const { return widget_.get(); }

  Theme theme() const { return theme_; }
  // Switches at once, without a cross-fade.
  void set_theme(Theme theme);

 private:
  struct Key {};

 public:
  SidebarMaterial(Key, Theme theme);

 private:
  static gboolean on_draw(GtkWidget* widget, cairo_t* cairo, gpointer self) noexcept;
  static void on_repaint_needed(gpointer self) noexcept;
  static void on_hierarchy_changed(GtkWidget* widget, GtkWidget* previous, gpointer self) noexcept;
  void follow_toplevel();
  void forget_toplevel();

  Theme theme_;
  glib::GRef<GtkWidget> widget_;
  std::vector<glib::SignalConnection> connections_;
  // The window the material is in, watched for activation.
  glib::GRef<GtkWidget> toplevel_;
  glib::SignalConnection active_;
};

}  // namespace kestrimo::shell::gtk
