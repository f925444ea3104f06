#include "shell/gtk/window_style.h"

#include "glib/glib_raii.h"

namespace kestrimo::shell::gtk {

namespace {

constexpr const char* kWindowClass = "kestrimo-window";
constexpr const char* kTransparentClass = "kestrimo-transparent";
constexpr const char* kTitlebarClass = "kestrimo-titlebar";

// Application priority wins over the theme whatever the selectors weigh. The
// theme gives any ".titlebar" 46 px of height, padding, a border and a
// gradient; the empty title bar must take no room and paint nothing.
constexpr const char* kStyle = R"css(
window.kestrimo-window.kestrimo-transparent,
window.kestrimo-window.kestrimo-transparent.background {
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

void add_class(GtkWidget* widget, const char* name) {
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

// A title bar widget makes the window client-side decorated. This one is
// never shown, so GTK gives it no room; the style keeps it empty even if
// something shows it.
void set_empty_titlebar(GtkWindow* window, GtkStyleProvider* provider) {
  GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  add_class(titlebar, kTitlebarClass);
  gtk_widget_set_size_request(titlebar, -1, 0);
  gtk_widget_set_no_show_all(titlebar, TRUE);
  add_style(titlebar, provider);
  gtk_window_set_titlebar(window, titlebar);
}

void set_untitled_header_bar(GtkWindow* window) {
  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  gtk_widget_show(header);
  gtk_window_set_titlebar(window, header);
}

}  // namespace

void apply_window_style(GtkWindow* window, const WindowStyle& style) {
  GtkWidget* widget = GTK_WIDGET(window);
  auto provider = glib::GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kStyle, -1, nullptr);
  add_style(widget, GTK_STYLE_PROVIDER(provider.get()));
  add_class(widget, kWindowClass);

  if (style.transparent) {
    add_class(widget, kTransparentClass);
    // With an RGBA visual the transparency is real where a compositor runs.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
      gtk_widget_set_visual(widget, rgba);
    }
  }

  if (style.overlay_title_bar) {
    set_empty_titlebar(window, GTK_STYLE_PROVIDER(provider.get()));
  } else if (style.title_hidden) {
    set_untitled_header_bar(window);
  }
}

}  // namespace kestrimo::shell::gtk
