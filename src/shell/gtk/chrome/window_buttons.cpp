#include "shell/gtk/chrome/window_buttons.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "shell/button_placement.h"

namespace kestrimo::shell::gtk {

namespace {

// The buttons draw everything themselves: the theme's button box would make
// them larger than their round and paint behind it.
constexpr char kStyle[] =
    "button.kestrimo-window-button { min-width: 0; min-height: 0; padding: 0; margin: 0;"
    " border: none; background: none; box-shadow: none; outline: none; }";

void strip_theme_style(GtkWidget* widget) {
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  gtk_style_context_add_class(style, "kestrimo-window-button");
  auto provider = glib::GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kStyle, -1, nullptr);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Where buttons sit before anyone asks: a title bar of 28 points.
constexpr ButtonGeometry kUntilAsked{14, 14, 20};

}  // namespace

WindowButtonRow::WindowButtonRow(GtkFixed* layer, const WindowButtons& wanted, Theme theme,
                                 std::function<void(ButtonKind)> on_click)
    : layer_(glib::GRef<GtkFixed>::retain(layer)), theme_(theme), on_click_(std::move(on_click)) {
  const std::array<std::pair<bool, const std::string*>, 3> present{{
      {wanted.close, &wanted.close_name},
      {wanted.minimize, &wanted.minimize_name},
      {wanted.maximize, &wanted.maximize_name},
  }};
  static constexpr const char* kWidgetNames[] = {"kestrimo-close-button", "kestrimo-minimize-button",
                                                 "kestrimo-maximize-button"};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    Button& button = buttons_[i];
    button.kind = static_cast<ButtonKind>(i);
    if (!present[i].first) continue;
    button.widget = glib::GRef<GtkWidget>::retain(gtk_button_new());
    GtkWidget* widget = button.widget.get();
    gtk_widget_set_name(widget, kWidgetNames[i]);
    strip_theme_style(widget);
    // A click keeps the keyboard in the page; the buttons are still reached
    // through the accessibility interface.
    gtk_widget_set_focus_on_click(widget, FALSE);
    atk_object_set_name(gtk_widget_get_accessible(widget), present[i].second->c_str());
    button.signals.push_back(glib::connect_signal(widget, "clicked", on_clicked, this));
    button.signals.push_back(glib::connect_signal(widget, "draw", on_draw, this));
    button.signals.push_back(
        glib::connect_signal(widget, "state-flags-changed", on_state_flags_changed, this));
    gtk_fixed_put(layer, widget, 0, 0);
    gtk_widget_show(widget);
  }
  apply(kUntilAsked);
}

WindowButtonRow::~WindowButtonRow() {
  for (Button& button : buttons_) {
    button.signals.clear();
    if (button.widget && gtk_widget_get_parent(button.widget.get()) == GTK_WIDGET(layer_.get())) {
      gtk_container_remove(GTK_CONTAINER(layer_.get()), button.widget.get());
    }
  }
}

GtkWidget* WindowButtonRow::button(ButtonKind kind) const {
  return buttons_[static_cast<std::size_t>(kind)].widget.get();
}

void WindowButtonRow::place(ButtonGeometry geometry) {
  geometry_ = geometry;
  apply(geometry);
}

void WindowButtonRow::place_again() { apply(geometry_.value_or(kUntilAsked)); }

void WindowButtonRow::apply(ButtonGeometry geometry) {
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(layer_.get()));
  const ButtonPlacement at = button_placement(geometry, kButtonFrameSize, kButtonFrameSize, scale);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    Button& button = buttons_[i];
    if (!button.widget) continue;
    const double left = at.cx + at.sp * static_cast<double>(i) - kButtonFrameSize / 2;
    const double top = at.cy - kButtonFrameSize / 2;
    // GtkFixed places in whole points; the fraction left over (a half
    // point at scale 2) moves the drawing inside a widget one point larger.
    const double whole_left = std::floor(left);
    const double whole_top = std::floor(top);
    button.left = int(whole_left);
    button.top = int(whole_top);
    button.offset_x = left - whole_left;
    button.offset_y = top - whole_top;
    GtkWidget* widget = button.widget.get();
    gtk_widget_set_size_request(widget, int(std::ceil(kButtonFrameSize + button.offset_x)),
                                int(std::ceil(kButtonFrameSize + button.offset_y)));
    gtk_fixed_move(layer_.get(), widget, button.left, button.top);
    gtk_widget_queue_draw(widget);
  }
}

void WindowButtonRow::raise() {
  for (Button& button : buttons_) {
    GtkWidget* widget = button.widget.get();
    if (widget == nullptr || gtk_widget_get_parent(widget) != GTK_WIDGET(layer_.get())) continue;
    // The row's own reference keeps the widget while it is out.
    gtk_container_remove(GTK_CONTAINER(layer_.get()), widget);
    gtk_fixed_put(layer_.get(), widget, button.left, button.top);
  }
}

void WindowButtonRow::set_theme(Theme theme) {
  if (theme_ == theme) return;
  theme_ = theme;
  redraw();
}

WindowButtonRow::Button* WindowButtonRow::find(GtkWidget* widget) {
  for (Button& button : buttons_) {
    if (button.widget.get() == widget) return &button;
  }
  return nullptr;
}

bool WindowButtonRow::any_hovered() const {
  for (const Button& button : buttons_) {
    if (button.widget && (gtk_widget_get_state_flags(button.widget.get()) & GTK_STATE_FLAG_PRELIGHT) != 0) {
      return true;
    }
  }
  return false;
}

void WindowButtonRow::redraw() const {
  for (const Button& button : buttons_) {
    if (button.widget) gtk_widget_queue_draw(button.widget.get());
  }
}

void WindowButtonRow::on_clicked(GtkButton* widget, gpointer data) noexcept {
  auto& row = *static_cast<WindowButtonRow*>(data);
  const Button* button = row.find(GTK_WIDGET(widget));
  if (button == nullptr || !row.on_click_) return;
  // Closing may end the window and this row with it: nothing of the row is
  // touched once the click has been handed on.
  const auto on_click = row.on_click_;
  on_click(button->kind);
}

void WindowButtonRow::on_state_flags_changed(GtkWidget*, GtkStateFlags, gpointer data) noexcept {
  // Every button shows its symbol while the pointer is over any of them.
  static_cast<WindowButtonRow*>(data)->redraw();
}

gboolean WindowButtonRow::on_draw(GtkWidget* widget, cairo_t* cairo, gpointer data) noexcept {
  auto& row = *static_cast<WindowButtonRow*>(data);
  const Button* button = row.find(widget);
  if (button == nullptr) return TRUE;
  const GtkStateFlags flags = gtk_widget_get_state_flags(widget);
  cairo_translate(cairo, button->offset_x, button->offset_y);
  paint_button(cairo, {.kind = button->kind,
                       .theme = row.theme_,
                       .symbol_shown = row.any_hovered() || gtk_widget_has_visible_focus(widget),
                       .pressed = (flags & GTK_STATE_FLAG_ACTIVE) != 0});
  if (gtk_widget_has_visible_focus(widget)) {
    // Reached from the keyboard: a ring, as focused buttons have.
    cairo_arc(cairo, kButtonFrameSize / 2, kButtonFrameSize / 2, kButtonDiameter / 2 + 0.5, 0,
              2 * std::numbers::pi);
    cairo_set_line_width(cairo, 1);
    if (row.theme_ == Theme::Dark) cairo_set_source_rgba(cairo, 1, 1, 1, 0.8);
    else cairo_set_source_rgba(cairo, 0, 0, 0, 0.6);
    cairo_stroke(cairo);
  }
  return TRUE;  // the theme draws nothing of its own
}

}  // namespace kestrimo::shell::gtk
