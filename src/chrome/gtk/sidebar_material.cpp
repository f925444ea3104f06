#include "chrome/gtk/sidebar_material.h"

namespace kestrimo::chrome::gtk {

namespace {

constexpr MaterialColor rgb(int red, int green, int blue, double alpha) {
  return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

// Translucency of the active material on a composited screen: enough to hint
// at the desktop without making the sidebar text hard to read.
constexpr double kActiveAlpha = 0.86;

// A destroyed widget has dropped its handlers already.
void disconnect_if_connected(gpointer instance, gulong handler) {
  if (g_signal_handler_is_connected(instance, handler)) g_signal_handler_disconnect(instance, handler);
}

}  // namespace

MaterialColor material_color(Appearance appearance, bool window_active, bool composited) {
  const double alpha = window_active && composited ? kActiveAlpha : 1.0;
  if (appearance == Appearance::Dark) {
    return window_active ? rgb(0x2c, 0x2c, 0x2e, alpha) : rgb(0x24, 0x24, 0x25, alpha);
  }
  return window_active ? rgb(0xe9, 0xe9, 0xeb, alpha) : rgb(0xf4, 0xf4, 0xf5, alpha);
}

std::unique_ptr<SidebarMaterial> SidebarMaterial::create(Appearance appearance) {
  return std::unique_ptr<SidebarMaterial>(new SidebarMaterial(appearance));
}

SidebarMaterial::SidebarMaterial(Appearance appearance)
    : appearance_(appearance),
      widget_(GTK_WIDGET(g_object_ref_sink(gtk_drawing_area_new()))),
      screen_(gtk_widget_get_screen(widget_)) {
  gtk_widget_set_hexpand(widget_, TRUE);
  gtk_widget_set_vexpand(widget_, TRUE);
  gtk_widget_set_name(widget_, "kestrimo-sidebar-material");
  draw_handler_ = g_signal_connect(widget_, "draw", G_CALLBACK(on_draw), this);
  // The inactive look follows the toplevel's backdrop state.
  state_handler_ = g_signal_connect_swapped(widget_, "state-flags-changed",
                                            G_CALLBACK(on_repaint_needed), this);
  composited_handler_ = g_signal_connect_swapped(screen_, "composited-changed",
                                                 G_CALLBACK(on_repaint_needed), this);
  // Not every window manager sets the focused state that GTK turns into the
  // backdrop flag (openbox does not), so the window's activation is watched
  // directly.
  hierarchy_handler_ =
      g_signal_connect(widget_, "hierarchy-changed", G_CALLBACK(on_hierarchy_changed), this);
}

void SidebarMaterial::on_hierarchy_changed(GtkWidget*, GtkWidget*, gpointer self) noexcept {
  static_cast<SidebarMaterial*>(self)->follow_toplevel();
}

void SidebarMaterial::follow_toplevel() {
  forget_toplevel();
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget_);
  if (!GTK_IS_WINDOW(toplevel)) return;
  toplevel_ = toplevel;
  g_object_add_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
  active_handler_ = g_signal_connect_swapped(toplevel_, "notify::is-active",
                                             G_CALLBACK(on_repaint_needed), this);
}

void SidebarMaterial::forget_toplevel() {
  if (toplevel_ == nullptr) return;
  disconnect_if_connected(toplevel_, active_handler_);
  g_object_remove_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
  toplevel_ = nullptr;
}

SidebarMaterial::~SidebarMaterial() {
  forget_toplevel();
  disconnect_if_connected(widget_, hierarchy_handler_);
  disconnect_if_connected(screen_, composited_handler_);
  disconnect_if_connected(widget_, state_handler_);
  disconnect_if_connected(widget_, draw_handler_);
  g_object_unref(widget_);
}

void SidebarMaterial::set_appearance(Appearance appearance) {
  if (appearance_ == appearance) return;
  appearance_ = appearance;
  gtk_widget_queue_draw(widget_);
}

void SidebarMaterial::on_repaint_needed(gpointer self) noexcept {
  gtk_widget_queue_draw(static_cast<SidebarMaterial*>(self)->widget_);
}

gboolean SidebarMaterial::on_draw(GtkWidget* widget, cairo_t* cairo, gpointer self) noexcept {
  const auto& material = *static_cast<SidebarMaterial*>(self);
  const bool active = material.toplevel_ != nullptr
                          ? gtk_window_is_active(GTK_WINDOW(material.toplevel_)) != FALSE
                          : (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_BACKDROP) == 0;
  const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(widget)) != FALSE;
  const MaterialColor color = material_color(material.appearance_, active, composited);
  // SOURCE, not OVER: the material replaces the (transparent) window
  // background, so its own alpha is what the compositor sees.
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
  cairo_paint(cairo);
  return FALSE;
}

}  // namespace kestrimo::chrome::gtk
