#pragma once
// The window's own title-bar buttons on GTK: a strip along the window's top
// edge in the layer above the webviews, holding three round buttons (close,
// minimise, maximise) drawn with cairo, with hover and pressed states in
// the light or the dark appearance.
//
// Frames are kept in window points as given (fractions included) and the
// widgets follow them: a button whose origin falls between logical pixels
// is drawn shifted inside a slightly larger widget, so a half-point origin
// at scale 2 lands on its device pixel.
//
// Main thread only. The strip's widgets leave the layer when the TitleBar
// goes; views still held elsewhere then stay inert.

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <memory>

#include "chrome/callback_list.h"
#include "chrome/chrome.h"
#include "chrome/gtk/button_paint.h"
#include "glib/glib_raii.h"

namespace kestrimo::chrome::gtk {

class StripView;

// What the three buttons share: appearance, whether the pointer is over
// any of them, and what a click does.
struct ButtonGroup {
  chrome::Appearance appearance = chrome::Appearance::Light;
  int hovered = 0;
  std::function<void(ButtonKind)> on_click;
  std::vector<GtkWidget*> widgets;  // redrawn together
  void redraw() const;
};

// A title-bar part: its frame in window points and the widget placed from it.
class GtkView : public View {
 public:
  Rect frame() const override;
  void set_frame(Rect frame) override;
  void set_frame_origin(Point origin) override;
  bool posts_frame_changes() const override { return posts_frame_changes_; }
  void set_posts_frame_changes(bool posts) override { posts_frame_changes_ = posts; }
  Subscription observe_frame_changes(std::function<void()> observer) override;

  GtkWidget* widget() const { return widget_.get(); }
  // Places the widget where the frame says.
  virtual void place() = 0;

 protected:
  GtkView(GtkWidget* widget, Rect local_frame);
  // The superview's frame origin, window points; (0, 0) without one.
  virtual Point superview_origin() const = 0;
  void change_local_frame(Rect local);

  glib::GRef<GtkWidget> widget_;
  Rect local_frame_;

 private:
  bool posts_frame_changes_ = false;
  CallbackList observers_;
};

class ButtonView final : public GtkView {
 public:
  ButtonView(ButtonKind kind, std::shared_ptr<StripView> strip,
             std::shared_ptr<ButtonGroup> group, Rect frame);
  std::shared_ptr<View> superview() const override;
  void place() override;

  ButtonKind kind() const { return kind_; }
  bool is_pressed() const { return pressed_; }

 private:
  Point superview_origin() const override;
  static gboolean on_draw(GtkWidget*, cairo_t* cairo, ButtonView* self) noexcept;
  static gboolean on_enter(GtkWidget*, GdkEventCrossing*, ButtonView* self) noexcept;
  static gboolean on_leave(GtkWidget*, GdkEventCrossing*, ButtonView* self) noexcept;
  static gboolean on_press(GtkWidget*, GdkEventButton* event, ButtonView* self) noexcept;
  static gboolean on_release(GtkWidget*, GdkEventButton* event, ButtonView* self) noexcept;

  ButtonKind kind_;
  std::shared_ptr<StripView> strip_;
  std::weak_ptr<ButtonGroup> group_;
  Point draw_offset_;  // the frame's origin past the widget's whole-pixel origin
  bool inside_ = false;
  bool armed_ = false;  // pressed here with the primary button, not yet released
  bool pressed_ = false;  // armed with the pointer inside: drawn pressed
  std::array<glib::SignalConnection, 5> signals_;
};

class StripView final : public GtkView {
 public:
  StripView(GtkFixed* layer, Rect frame);
  std::shared_ptr<View> superview() const override { return nullptr; }
  void place() override;

  // Where the strip's widget actually sits in the layer (whole points).
  Point placed_origin() const;
  GtkFixed* fixed() const { return GTK_FIXED(widget()); }
  void add_button(const std::shared_ptr<ButtonView>& button);
  // Whether the strip is drawn above everything else in its layer, and
  // making it so.
  bool is_topmost() const;
  void put_on_top();
  // Takes the strip's widget out of its layer.
  void detach();

 private:
  Point superview_origin() const override { return {}; }
  glib::GRef<GtkFixed> layer_;
  std::vector<std::weak_ptr<ButtonView>> buttons_;
};

class TitleBar {
 public:
  // Puts the strip into `layer` (a GtkFixed spanning the window above its
  // webviews) with the buttons `buttons` names, at the place a title bar of
  // 28 points would give them. `on_click` hears each click on a button.
  TitleBar(GtkFixed* layer, WindowButtons buttons, std::function<void(ButtonKind)> on_click);
  TitleBar(const TitleBar&) = delete;
  TitleBar& operator=(const TitleBar&) = delete;
  ~TitleBar();

  std::shared_ptr<View> strip() const { return strip_; }
  std::shared_ptr<ButtonView> button(ButtonKind kind) const;

  chrome::Appearance appearance() const { return group_->appearance; }
  // Redraws the buttons in `appearance` in the next frame.
  void set_appearance(chrome::Appearance appearance);

 private:
  static void on_layer_allocated(GtkWidget*, GdkRectangle* allocation, TitleBar* self) noexcept;

  std::shared_ptr<ButtonGroup> group_;
  std::shared_ptr<StripView> strip_;
  std::array<std::shared_ptr<ButtonView>, 3> buttons_;
  glib::SignalConnection layer_allocated_;
  glib::SourceId strip_width_update_;
  glib::SourceId restack_;
  double pending_width_ = 0;
};

}  // namespace kestrimo::chrome::gtk
