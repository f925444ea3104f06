#pragma once
// The window's own buttons on GTK: three real GtkButtons of a type of ours
// (close, minimise, maximise), drawn round with cairo, put into the window's
// layer above its page, after everything else there. GTK never moves widgets it is
// given a place for, so each button stays where `place` put it through
// resizes, maximising and full screen; only a change of the scale factor
// places them again, to snap to the new device pixels.
//
// To assistive technologies each is a push button with its name and the
// "click" action, which does what a click does. Clicking one leaves the
// keyboard focus where it was (in the page).
//
// Main thread only. The buttons leave their layer when the row goes.

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <vector>
#include <optional>

#include "glib/glib_raii.h"
#include "shell/gtk/chrome/button_paint.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class WindowButtonRow {
 public:
  // Puts the buttons that `buttons` names into `layer` (a GtkFixed spanning
  // the visible window) in `theme`; each click runs `on_click` with its kind.
  WindowButtonRow(GtkFixed* layer, const WindowButtons& buttons, Theme theme,
                  std::function<void(ButtonKind)> on_click);
  WindowButtonRow(const WindowButtonRow&) = delete;
  WindowButtonRow& operator=(const WindowButtonRow&) = delete;
  ~WindowButtonRow();

  // Places the buttons for `geometry` at the layer's scale factor.
  void place(ButtonGeometry geometry);
  // Places them again for the geometry last asked for (the scale changed).
  void place_again();
  std::optional<ButtonGeometry> geometry() const { return geometry_; }

  // Puts the buttons back after the layer's other children (drawing order),
  // where they were.
  void raise();

  // Redraws every button in `theme`, in the next frame.
  void set_theme(Theme theme);
  Theme theme() const { return theme_; }

  // The button of that kind, or nullptr when the row has none.
  GtkWidget* button(ButtonKind kind) const;

 private:
  struct Button;
  void apply(ButtonGeometry geometry);
  static void on_clicked(GtkButton* widget, gpointer row) noexcept;
  static void on_state_flags_changed(GtkWidget* widget, GtkStateFlags, gpointer row) noexcept;
  static gboolean on_draw(GtkWidget* widget, cairo_t* cairo, gpointer row) noexcept;
  Button* find(GtkWidget* widget);
  bool any_hovered() const;
  void redraw() const;

  glib::GRef<GtkFixed> layer_;
  Theme theme_;
  std::function<void(ButtonKind)> on_click_;
  std::optional<ButtonGeometry> geometry_;
  struct Button {
    ButtonKind kind = ButtonKind::Close;
    glib::GRef<GtkWidget> widget;  // null when the row has no such button
    // Where the widget sits in the layer, and the round's top-left corner
    // past that whole-point origin.
    int left = 0;
    int top = 0;
    double offset_x = 0;
    double offset_y = 0;
    std::vector<glib::SignalConnection> signals;
  };
  std::array<Button, 3> buttons_;
};

}  // namespace kestrimo::shell::gtk
