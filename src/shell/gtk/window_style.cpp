#include "shell/gtk/window_style.h"

#include "shell/gtk/glib_raii.h"

namespace kestrimo::shell::gtk {

namespace {

constexpr const char* kWindowClass = "kestrimo-window";
constexpr const char* kTitlebarClass = "kestrimo-titlebar";

// Application priority wins over the theme whatever the selectors weigh. The
// theme gives any ".titlebar" 46 px of height, padding, a border and a
// gradient; the empty title bar must take no room and paint nothing.
constexpr const char* kStyle = R"css(
window.kestrimo-window,
window.kestrimo-window.background {
  background-color: transparent;
  background-image: none;
}
window.kestrimo-window .kestrimo-titlebar {
  min-height: 0;
  padding: 0;
  margin: 0;
  border: none;
  background: none;
  box-shadow: none;
}
window.kestrimo-window.solid-csd decoration {
  padding: 0;
  border: none;
  box-shadow: none;
}
)css";

// The provider is added to the window's own style context (which also styles
// its decoration) and the title bar's, so no other window is touched.
void add_style(GtkWidget* widget, GtkStyleProvider* provider) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), provider,
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

void apply_window_style(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  auto provider = GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kStyle, -1, nullptr);
  add_style(widget, GTK_STYLE_PROVIDER(provider.get()));
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), kWindowClass);

  // With an RGBA visual the transparent background is real where a
  // compositor runs; the sidebar material decides what shows there.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
    gtk_widget_set_visual(widget, rgba);
  }

  // A title bar widget makes the window client-side decorated. It is never
  // shown, so GTK gives it no room; the style above keeps it empty even if
  // something shows it.
  GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(titlebar), kTitlebarClass);
  gtk_widget_set_size_request(titlebar, -1, 0);
  gtk_widget_set_no_show_all(titlebar, TRUE);
  add_style(titlebar, GTK_STYLE_PROVIDER(provider.get()));
  gtk_window_set_titlebar(window, titlebar);
}

}  // namespace kestrimo::shell::gtk
