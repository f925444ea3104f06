/*
 * Builds the GTK title bar: a strip widget in the window's top GtkFixed layer, holding one drawing
 * area per requested button. Every view keeps its frame relative to its superview, while frame()
 * and set_frame speak window points. Placing splits a position into whole pixels for the GtkFixed
 * and a fractional offset that the drawing applies. Buttons hold the strip strongly and their
 * shared ButtonGroup (hover count, appearance, click callback) weakly; the strip holds its buttons
 * weakly. TitleBar watches the layer's allocations and, from high-priority idle callbacks, puts
 * the strip back on top and resizes it to the layer's width.
 */
#include "chrome/gtk/title_bar.h"

#include <cmath>
#include <utility>

namespace kestrimo::chrome::gtk {

namespace {

// A title bar of 28 points, before anyone places the buttons.
constexpr double kStripHeight = 28;
// Button i is centred at 14 + 20 × i points: 14, 34 and 54 for close, minimise and maximise.
constexpr double kFirstCentre = 14;
constexpr double kDefaultSpacing = 20;

}  // namespace

// Every button is queued, not just the one touched, because hovering any button shows the symbols
// on all of them.
void ButtonGroup::redraw() const {
  for (GtkWidget* widget : widgets) gtk_widget_queue_draw(widget);
}

// ---------------------------------------------------------------------------

GtkView::GtkView(GtkWidget* widget, Rect local_frame)
    : widget_(glib::GRef<GtkWidget>::retain(widget)), local_frame_(local_frame) {}

// Window frame = local frame shifted by the superview's window origin; a button at local (6, 8) in
// a strip at (0, 0) is at (6, 8).
Rect GtkView::frame() const {
  const Point origin = superview_origin();
  return {local_frame_.x + origin.x, local_frame_.y + origin.y, local_frame_.width,
          local_frame_.height};
}

// The inverse of frame(): the window-point frame is made local before it is stored.
void GtkView::set_frame(Rect frame) {
  const Point origin = superview_origin();
  change_local_frame({frame.x - origin.x, frame.y - origin.y, frame.width, frame.height});
}

void GtkView::set_frame_origin(Point point) {
  const Point origin = superview_origin();
  change_local_frame(
      {point.x - origin.x, point.y - origin.y, local_frame_.width, local_frame_.height});
}

// An unchanged frame neither re-places the widget nor calls observers; when posting is on,
// observers run synchronously inside this call.
void GtkView::change_local_frame(Rect local) {
  if (local == local_frame_) return;
  local_frame_ = local;
  place();
  if (posts_frame_changes_) observers_.call();
}

Subscription GtkView::observe_frame_changes(std::function<void()> observer) {
  return observers_.add(std::move(observer));
}

// ---------------------------------------------------------------------------

StripView::StripView(GtkFixed* layer, Rect frame)
    : GtkView(gtk_fixed_new(), frame), layer_(glib::GRef<GtkFixed>::retain(layer)) {
  // GtkFixed takes integer positions, so the strip's origin is floored.
  gtk_widget_set_name(widget(), "kestrimo-title-bar");
  gtk_fixed_put(layer, widget(), static_cast<int>(std::floor(frame.x)),
                static_cast<int>(std::floor(frame.y)));
  gtk_widget_show(widget());
}

// Where the strip's widget actually sits, in whole pixels; buttons measure their own positions
// from here.
Point StripView::placed_origin() const {
  return {std::floor(local_frame_.x), std::floor(local_frame_.y)};
}

// A detached strip keeps its frame but is not moved; its buttons are re-placed in any case, since
// their window frames follow the strip's.
void StripView::place() {
  if (gtk_widget_get_parent(widget()) == GTK_WIDGET(layer_.get())) {
    const Point origin = placed_origin();
    gtk_fixed_move(layer_.get(), widget(), static_cast<int>(origin.x), static_cast<int>(origin.y));
  }
  // The buttons are placed relative to where the strip's widget sits.
  for (const auto& weak : buttons_) {
    if (auto button = weak.lock()) button->place();
  }
}

// Put at 0, 0 first; place() then sets the real position and size.
void StripView::add_button(const std::shared_ptr<ButtonView>& button) {
  buttons_.push_back(button);
  gtk_fixed_put(fixed(), button->widget(), 0, 0);
  button->place();
  gtk_widget_show(button->widget());
}

// The last child of a GtkFixed is drawn last, so it is the one on top.
bool StripView::is_topmost() const {
  GList* children = gtk_container_get_children(GTK_CONTAINER(layer_.get()));
  GList* last = g_list_last(children);
  const bool topmost = last != nullptr && last->data == widget();
  g_list_free(children);
  return topmost;
}

// Does nothing when detached or already on top, so the idle restack is cheap to repeat.
void StripView::put_on_top() {
  if (gtk_widget_get_parent(widget()) != GTK_WIDGET(layer_.get()) || is_topmost()) return;
  // A GtkFixed draws its children in the order they came; the strip's own
  // reference keeps it alive while it is out.
  const Point origin = placed_origin();
  gtk_container_remove(GTK_CONTAINER(layer_.get()), widget());
  gtk_fixed_put(layer_.get(), widget(), static_cast<int>(origin.x), static_cast<int>(origin.y));
}

void StripView::detach() {
  if (gtk_widget_get_parent(widget()) == GTK_WIDGET(layer_.get())) {
    gtk_container_remove(GTK_CONTAINER(layer_.get()), widget());
  }
}

// ---------------------------------------------------------------------------

ButtonView::ButtonView(ButtonKind kind, std::shared_ptr<StripView> strip,
                       std::shared_ptr<ButtonGroup> group, Rect frame)
    : GtkView(gtk_drawing_area_new(), frame),
      kind_(kind),
      strip_(std::move(strip)),
      group_(group) {
  // The GtkView base stored `frame` as if it were local; it is window points, so it is made
  // relative to the strip here.
  const Point origin = superview_origin();
  local_frame_ = {frame.x - origin.x, frame.y - origin.y, frame.width, frame.height};
  GtkWidget* area = widget();
  static constexpr const char* kNames[] = {"kestrimo-close-button", "kestrimo-minimize-button",
                                           "kestrimo-maximize-button"};
  // Indexed in ButtonKind order: Close, Minimize, Maximize.
  gtk_widget_set_name(area, kNames[static_cast<int>(kind)]);
  gtk_widget_add_events(area, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                  GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  signals_ = {
      glib::connect_signal(area, "draw", on_draw, this),
      glib::connect_signal(area, "enter-notify-event", on_enter, this),
      glib::connect_signal(area, "leave-notify-event", on_leave, this),
      glib::connect_signal(area, "button-press-event", on_press, this),
      glib::connect_signal(area, "button-release-event", on_release, this),
  };
  group->widgets.push_back(area);
}

std::shared_ptr<View> ButtonView::superview() const { return strip_; }

// A button's superview origin is the strip's window origin.
Point ButtonView::superview_origin() const {
  const Rect frame = strip_->frame();
  return {frame.x, frame.y};
}

// Example: window x 13.5 with the strip at x 0 puts the widget at 13 with a draw offset of 0.5; a
// width of 12 then requests ceil(12.5) = 13 pixels, so the shifted drawing is not clipped.
void ButtonView::place() {
  const Rect window_frame = frame();
  const Point strip_origin = strip_->placed_origin();
  const double inside_x = window_frame.x - strip_origin.x;
  const double inside_y = window_frame.y - strip_origin.y;
  const double whole_x = std::floor(inside_x);
  const double whole_y = std::floor(inside_y);
  draw_offset_ = {inside_x - whole_x, inside_y - whole_y};
  if (gtk_widget_get_parent(widget()) == GTK_WIDGET(strip_->fixed())) {
    gtk_fixed_move(strip_->fixed(), widget(), static_cast<int>(whole_x), static_cast<int>(whole_y));
  }
  gtk_widget_set_size_request(widget(),
                              static_cast<int>(std::ceil(window_frame.width + draw_offset_.x)),
                              static_cast<int>(std::ceil(window_frame.height + draw_offset_.y)));
  gtk_widget_queue_draw(widget());
}

// With the group gone the button draws nothing; a frame twice the standard size doubles the
// drawing through the scale below.
gboolean ButtonView::on_draw(GtkWidget*, cairo_t* cairo, ButtonView* self) noexcept {
  auto group = self->group_.lock();
  if (!group) return FALSE;
  cairo_translate(cairo, self->draw_offset_.x, self->draw_offset_.y);
  // Frames other than the standard square scale the drawing to fit.
  cairo_scale(cairo, self->local_frame_.width / kButtonFrameSize,
              self->local_frame_.height / kButtonFrameSize);
  paint_button(cairo, {.kind = self->kind_,
                       .appearance = group->appearance,
                       .symbol_shown = group->hovered > 0 || self->armed_,
                       .pressed = self->pressed_});
  return TRUE;
}

// `inside_` keeps a repeated enter from counting twice in `hovered`; coming back in while armed
// shows the pressed look again.
gboolean ButtonView::on_enter(GtkWidget*, GdkEventCrossing*, ButtonView* self) noexcept {
  auto group = self->group_.lock();
  if (!group || self->inside_) return FALSE;
  self->inside_ = true;
  ++group->hovered;
  self->pressed_ = self->armed_;
  group->redraw();
  return FALSE;
}

// Leaving drops the pressed look but keeps the button armed, so returning before release can still
// click.
gboolean ButtonView::on_leave(GtkWidget*, GdkEventCrossing*, ButtonView* self) noexcept {
  auto group = self->group_.lock();
  if (!group || !self->inside_) return FALSE;
  self->inside_ = false;
  --group->hovered;
  self->pressed_ = false;
  group->redraw();
  return FALSE;
}

// Only a single primary press arms the button; every press, including double clicks and other
// buttons, is swallowed so the page below never gets it.
gboolean ButtonView::on_press(GtkWidget* widget, GdkEventButton* event, ButtonView* self) noexcept {
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return TRUE;
  self->armed_ = true;
  self->pressed_ = true;
  gtk_widget_queue_draw(widget);
  return TRUE;  // the press is the button's, not the page's below
}

gboolean ButtonView::on_release(GtkWidget* widget, GdkEventButton* event,
                                ButtonView* self) noexcept {
  // A release fires the click only if this button was armed and the pointer is still within its
  // allocation.
  if (event->button != GDK_BUTTON_PRIMARY || !self->armed_) return TRUE;
  self->armed_ = false;
  self->pressed_ = false;
  gtk_widget_queue_draw(widget);
  const bool inside = event->x >= 0 && event->y >= 0 &&
                      event->x < gtk_widget_get_allocated_width(widget) &&
                      event->y < gtk_widget_get_allocated_height(widget);
  auto group = self->group_.lock();
  if (!inside || !group || !group->on_click) return TRUE;
  // Closing may take the window, and this view with it: nothing of `self`
  // is touched after the click has been handed on.
  const auto on_click = group->on_click;
  on_click(self->kind_);
  return TRUE;
}

// ---------------------------------------------------------------------------

TitleBar::TitleBar(GtkFixed* layer, WindowButtons wanted, std::function<void(ButtonKind)> on_click)
    : group_(std::make_shared<ButtonGroup>()) {
  group_->on_click = std::move(on_click);
  const double width = gtk_widget_get_allocated_width(GTK_WIDGET(layer));
  // A layer not yet allocated reports 1 or less; the strip then starts at width 0 and takes the
  // real width from the first allocation.
  strip_ = std::make_shared<StripView>(layer, Rect{0, 0, width > 1 ? width : 0, kStripHeight});
  // In ButtonKind order; an unwanted button stays nullptr in buttons_, which button() returns as
  // is.
  const std::array<bool, 3> present{wanted.close, wanted.minimize, wanted.maximize};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (!present[i]) continue;
    const double centre = kFirstCentre + kDefaultSpacing * static_cast<double>(i);
    // Centred vertically: y = (28 − size) / 2.
    const Rect frame{centre - kButtonFrameSize / 2, (kStripHeight - kButtonFrameSize) / 2,
                     kButtonFrameSize, kButtonFrameSize};
    buttons_[i] = std::make_shared<ButtonView>(static_cast<ButtonKind>(i), strip_, group_, frame);
    strip_->add_button(buttons_[i]);
  }
  layer_allocated_ = glib::connect_signal(layer, "size-allocate", on_layer_allocated, this);
}

// The signal and both idle sources carry `this` raw, so they go before anything else; the strip is
// then taken out of the layer.
TitleBar::~TitleBar() {
  layer_allocated_.disconnect();
  strip_width_update_.remove();
  restack_.remove();
  group_->on_click = nullptr;
  strip_->detach();
}

std::shared_ptr<ButtonView> TitleBar::button(ButtonKind kind) const {
  return buttons_[static_cast<std::size_t>(kind)];
}

void TitleBar::set_appearance(chrome::Appearance appearance) {
  group_->appearance = appearance;
  group_->redraw();
}

void TitleBar::on_layer_allocated(GtkWidget*, GdkRectangle* allocation, TitleBar* self) noexcept {
  // Widgets put into the layer later (child webviews) are drawn above the
  // strip; every change of the layer's children comes with an allocation,
  // and the strip goes back on top once the allocation is over.
  if (!self->strip_->is_topmost() && !self->restack_) {
    self->restack_ = glib::SourceId(g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          auto* bar = static_cast<TitleBar*>(data);
          // Returning G_SOURCE_REMOVE ends the source, so the handle is only dropped, not removed
          // again.
          bar->restack_.forget();
          bar->strip_->put_on_top();
          return G_SOURCE_REMOVE;
        },
        self, nullptr));
  }
  // The strip spans the window, as a title bar does. Its frame changes
  // after this allocation is over, since whoever watches it may move
  // widgets, which GTK does not allow in the middle of allocating them.
  const double width = allocation->width;
  // An allocation at the strip's width or at the width already pending queues nothing.
  if (width == self->strip_->frame().width || width == self->pending_width_) return;
  self->pending_width_ = width;
  self->strip_width_update_ = glib::SourceId(g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* bar = static_cast<TitleBar*>(data);
        bar->strip_width_update_.forget();
        Rect frame = bar->strip_->frame();
        frame.width = bar->pending_width_;
        // Reset so that a later allocation is compared against the strip's new frame rather than a
        // stale pending width.
        bar->pending_width_ = 0;
        // Keeps x, y and height; set_frame re-places the strip and its buttons and tells frame
        // observers if posting is on.
        bar->strip_->set_frame(frame);
        return G_SOURCE_REMOVE;
      },
      self, nullptr));
}

}  // namespace kestrimo::chrome::gtk
