#include "shell/gtk/chrome/sidebar_material.h"

namespace kestrimo::shell::gtk {

namespace {

constexpr MaterialColor rgb(int red, int green, int blue, double alpha) {
  return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

// Translucency of the active material on a composited screen: enough to hint
// at the desktop without making the sidebar text hard to read.
constexpr double kActiveAlpha = 0.86;

}  // namespace

MaterialColor material_color(Theme theme, bool window_active, bool composited) {
  const double alpha = window_active && composited ? kActiveAlpha : 1.0;
  if (theme == Theme::Dark) {
    return window_active ? rgb(0x2c, 0x2c, 0x2e, alpha) : rgb(0x24, 0x24, 0x25, alpha);
  }
  return window_active ? rgb(0xe9, 0xe9, 0xeb, alpha) : rgb(0xf4, 0xf4, 0xf5, alpha);
}

std::unique_ptr<SidebarMaterial> SidebarMaterial::create(Theme theme) {
  return std::make_unique<SidebarMaterial>(Key{}, theme);
}

SidebarMaterial::SidebarMaterial(Key, Theme theme)
    : theme_(theme), widget_(glib::GRef<GtkWidget>::retain(gtk_drawing_area_new())) {
  GtkWidget* widget = widget_.get();
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  gtk_widget_set_name(widget, "kestrimo-sidebar-material");
  connections_.push_back(glib::connect_signal(widget, "draw", on_draw, this));
  // The inactive look follows the toplevel's backdrop state.
  connections_.push_back(glib::SignalConnection(
      widget, g_signal_connect_swapped(widget, "state-flags-changed", G_CALLBACK(on_repaint_needed), this)));
  GdkScreen* screen = gtk_widget_get_screen(widget);
  connections_.push_back(glib::SignalConnection(
      screen, g_signal_connect_swapped(screen, "composited-changed", G_CALLBACK(on_repaint_needed), this)));
  // Not every window manager sets the focused state that GTK turns into the
  // backdrop flag (openbox does not), so the window's activation is watched
  // directly.
  connections_.push_back(glib::connect_signal(widget, "hierarchy-changed", on_hierarchy_changed, this));
}

SidebarMaterial::~SidebarMaterial() {
  forget_toplevel();
  connections_.clear();
}

void SidebarMaterial::on_hierarchy_changed(GtkWidget*, GtkWidget*, gpointer self) noexcept {
  static_cast<SidebarMaterial*>(self)->follow_toplevel();
}

void SidebarMaterial::follow_toplevel() {
  forget_toplevel();
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget_.get());
  if (!GTK_IS_WINDOW(toplevel)) return;
  toplevel_ = glib::GRef<GtkWidget>::retain(toplevel);
  active_ = glib::SignalConnection(
      toplevel, g_signal_connect_swapped(toplevel, "notify::is-active", G_CALLBACK(on_repaint_needed), this));
}

void SidebarMaterial::forget_toplevel() {
  active_.disconnect();
  toplevel_.reset();
}

void SidebarMaterial::set_theme(Theme theme) {
  if (theme_ == theme) return;
  theme_ = theme;
  gtk_widget_queue_draw(widget_.get());
}

void SidebarMaterial::on_repaint_needed(gpointer self) noexcept {
  gtk_widget_queue_draw(static_cast<SidebarMaterial*>(self)->widget_.get());
}

gboolean SidebarMaterial::on_draw(GtkWidget* widget, cairo_t* cairo, gpointer self) noexcept {
  const auto& material = *static_cast<SidebarMaterial*>(self);
  const bool active = material.toplevel_
                          ? gtk_window_is_active(GTK_WINDOW(material.toplevel_.get())) != FALSE
                          : (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_BACKDROP) == 0;
  const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(widget)) != FALSE;
  const MaterialColor color = material_color(material.theme_, active, composited);
  // SOURCE, not OVER: the material replaces the (transparent) window
  // background, so its own alpha is what the compositor sees.
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
  cairo_paint(cairo);
  return FALSE;
}

}  // namespace kestrimo::shell::gtk
