// The window's own buttons in a real GTK window: drawn where the controller
// puts them, at every scale; hover, press and click; the light and dark
// appearance switching together with the sidebar material.
#include "chrome/gtk/title_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chrome/gtk/sidebar_material.h"
#include "chrome/notification_center.h"
#include "screen.h"
#include "traffic_lights/controller.h"

namespace kestrimo::chrome::gtk {
namespace {

using chrome_test::Pixel;
using chrome_test::press_primary;
using chrome_test::release_primary;
using chrome_test::screen_pixel;
using chrome_test::wait_until;

// The title bar as the controller sees a window, without a window shell.
class TitleBarWindow final : public Window {
 public:
  // Gives the traffic-light controller what it asks of a window: the bar's buttons, and the
  // layer's height and scale. It is never fullscreen and is always resizable. set_appearance does
  // nothing, so the reported appearance follows the bar alone.
  TitleBarWindow(const TitleBar& bar, GtkWidget* layer) : bar_(bar), layer_(layer) {}
  std::shared_ptr<View> button(ButtonKind kind) const override { return bar_.button(kind); }
  double frame_height() const override { return gtk_widget_get_allocated_height(layer_); }
  double backing_scale_factor() const override { return gtk_widget_get_scale_factor(layer_); }
  bool is_fullscreen() const override { return false; }
  bool is_resizable() const override { return true; }
  chrome::Appearance appearance() const override { return bar_.appearance(); }
  void set_appearance(chrome::Appearance) override {}
  // Observers go to a private NotificationCenter that nothing in these tests posts to.
  Subscription observe(Notification notification, std::function<void()> observer) override {
    return center_.observe(notification, std::move(observer));
  }

 private:
  // Held by reference, so the TitleBar must outlive this object.
  const TitleBar& bar_;
  GtkWidget* layer_;
  NotificationCenter center_;
};

// The button's fill as the screen would show it. shade multiplies every component, so 0.78 gives
// the pressed fill the press test waits for.
Pixel fill_of(ButtonKind kind, chrome::Appearance appearance, double shade = 1) {
  const Rgb fill = button_colors(kind, appearance).fill;
  return chrome_test::pixel_of(fill.red * shade, fill.green * shade, fill.blue * shade);
}

// The material's own name for an appearance.
gtk::Appearance material_appearance(chrome::Appearance appearance) {
  return appearance == chrome::Appearance::Dark ? gtk::Appearance::Dark : gtk::Appearance::Light;
}

// Accepts either the active or the inactive material colour, so a window without focus still
// matches.
bool is_material(const Pixel& pixel, chrome::Appearance appearance) {
  for (bool active : {true, false}) {
    const MaterialColor colour = material_color(material_appearance(appearance), active, false);
    if (pixel == chrome_test::pixel_of(colour.red, colour.green, colour.blue)) return true;
  }
  return false;
}

class TitleBarTest : public testing::Test {
 protected:
  void SetUp() override {
    // The window is owned by a sunk reference, which TearDown drops after destroying the window.
    window_ = GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 200);
    GtkWidget* overlay = gtk_overlay_new();
    material_ = SidebarMaterial::create();
    gtk_container_add(GTK_CONTAINER(overlay), material_->widget());
    layer_ = gtk_fixed_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer_);
    // Pass-through lets pointer events that miss the buttons fall through the layer to the
    // material below.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer_, TRUE);
    gtk_container_add(GTK_CONTAINER(window_), overlay);
    bar_ = std::make_unique<TitleBar>(GTK_FIXED(layer_), WindowButtons{},
                                      [this](ButtonKind kind) { clicks_.push_back(kind); });
    chrome_ = std::make_shared<TitleBarWindow>(*bar_, layer_);
    gtk_widget_show_all(window_);
    // Waits for the material to be on screen before any test reads pixels; otherwise the first
    // reads would see an unmapped window.
    ASSERT_TRUE(wait_until([&] { return is_material(pixel(200, 150), chrome::Appearance::Light); }))
        << "the window never showed its material";
  }

  void TearDown() override {
    // Resets traffic_lights::MAIN before the bar is destroyed. The pointer is then parked in the
    // bottom-right corner so no button starts the next test hovered.
    traffic_lights::MAIN.reset();
    move_pointer_to(390, 190);  // leave no button hovered for the next test
    bar_.reset();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    material_.reset();
  }

  // Lays the buttons out as the application does, through the controller.
  void place(traffic_lights::Geometry geometry) {
    // Same order as the application: set_geometry returns the controller, which stores the
    // geometry and then lays the buttons out.
    auto controller = traffic_lights::set_geometry(chrome_, geometry, nullptr);
    controller->store(geometry);
    controller->layout();
  }

  double scale() const { return gtk_widget_get_scale_factor(layer_); }
  Pixel pixel(double x, double y) const { return screen_pixel(layer_, x, y); }
  void move_pointer_to(double x, double y) const {
    chrome_test::move_pointer(chrome_test::on_screen(layer_, x, y));
  }

  // The centre, in points, of the run of pixels along row `y` around `x`
  // that are nearer to `fill` than to the material.
  double drawn_centre_x(double x, double y, const Pixel& fill) const {
    // The background is sampled at x = 300 on the same row. The run grows left and right while
    // each pixel's summed channel difference is smaller to the fill than to that background. Its
    // centre (left + right + 1) / 2 is taken relative to the layer's origin and divided by the
    // scale. For pixels 55 to 60 at scale 2 from origin 0, that is 116 / 2 = 58 device pixels, or
    // 29 points.
    const auto point = chrome_test::on_screen(layer_, x, y);
    const Pixel background = pixel(300, y);
    auto nearer_fill = [&](int device_x) {
      const Pixel p = screen_pixel({device_x, point.y});
      auto distance = [&](const Pixel& q) {
        return std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue);
      };
      return distance(fill) < distance(background);
    };
    int left = point.x, right = point.x;
    while (nearer_fill(left - 1)) --left;
    while (nearer_fill(right + 1)) ++right;
    const auto origin = chrome_test::on_screen(layer_, 0, 0);
    return ((left + right + 1) / 2.0 - origin.x) / scale();
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* layer_ = nullptr;
  std::unique_ptr<SidebarMaterial> material_;
  std::unique_ptr<TitleBar> bar_;
  std::shared_ptr<TitleBarWindow> chrome_;
  std::vector<ButtonKind> clicks_;
};

TEST_F(TitleBarTest, ButtonsAreDrawnWhereTheyArePlacedAtEveryScale) {
  // The geometry is fractional on purpose, so the expected positions must be snapped to the device
  // pixel of whatever scale the display has.
  place({28.3, 22.3, 23.26});
  // Snapped to the device pixel: 28.5, 22.5, 23.5 at scale 2; 28, 22, 23 at 1.
  const double s = scale();
  // At scale 2, 28.3 * 2 = 56.6 rounds to 57, giving 28.5 points.
  const double cx = std::round(28.3 * s) / s, cy = std::round(22.3 * s) / s;
  const double sp = std::round(23.26 * s) / s;
  const ButtonKind kinds[] = {ButtonKind::Close, ButtonKind::Minimize, ButtonKind::Maximize};
  for (int i = 0; i < 3; ++i) {
    const Pixel fill = fill_of(kinds[i], chrome::Appearance::Light);
    const double x = cx + sp * i;
    // Off the symbols' lines, inside the circle.
    ASSERT_TRUE(wait_until([&] { return pixel(x, cy - 4) == fill; }))
        << "button " << i << " shows " << chrome_test::describe(pixel(x, cy - 4));
    // Exact equality holds only if the circle is drawn centred on the snapped point and not on the
    // raw 28.3.
    EXPECT_DOUBLE_EQ(drawn_centre_x(x, cy - 4, fill), x) << "button " << i;
  }
  // Between the buttons and beyond them: the material.
  EXPECT_TRUE(is_material(pixel(cx + sp / 2, cy), chrome::Appearance::Light));
  // Eight points left of the first button, below it, and right of the last button must all show
  // bare material.
  EXPECT_TRUE(is_material(pixel(cx - 8, cy), chrome::Appearance::Light));
  EXPECT_TRUE(is_material(pixel(cx + 2 * sp + 8, cy), chrome::Appearance::Light));
  EXPECT_TRUE(is_material(pixel(cx, cy + 8), chrome::Appearance::Light));
}

TEST_F(TitleBarTest, HoverShowsTheSymbolsAndPressDarkensTheButton) {
  // Buttons 23 points apart put the close centre at 28 and the minimize centre at 51.
  place({28, 22, 23});
  const Pixel close = fill_of(ButtonKind::Close, chrome::Appearance::Light);
  const Pixel minimize = fill_of(ButtonKind::Minimize, chrome::Appearance::Light);
  ASSERT_TRUE(wait_until([&] { return pixel(28, 22) == close && pixel(51, 22) == minimize; }));

  // Over the close button, every button shows its symbol.
  move_pointer_to(28, 22);
  // Hovering one button changes the centre pixel of every button, because each shows its symbol.
  ASSERT_TRUE(wait_until([&] { return pixel(28, 22) != close && pixel(51, 22) != minimize; }))
      << "no symbol on hover: " << chrome_test::describe(pixel(28, 22));
  // y = 18 is four points above the centre, off the symbol lines, so it still shows the plain
  // fill.
  EXPECT_EQ(pixel(28, 18), close) << "the fill away from the symbol stays";

  press_primary();
  // The pressed look is the fill darkened to 0.78 of each component.
  const Pixel pressed = fill_of(ButtonKind::Close, chrome::Appearance::Light, 0.78);
  ASSERT_TRUE(wait_until([&] { return pixel(28, 18) == pressed; }))
      << "pressed shows " << chrome_test::describe(pixel(28, 18));
  EXPECT_EQ(pixel(51, 18), minimize) << "only the pressed button darkens";
  EXPECT_TRUE(clicks_.empty()) << "a press alone is no click";

  // Away from the buttons: no symbols, no press look; released there, no click.
  move_pointer_to(200, 120);
  // Moving off the button while still holding the button drops the pressed look, and releasing
  // there must not count as a click.
  ASSERT_TRUE(wait_until([&] { return pixel(28, 18) == close; }));
  release_primary();
  ASSERT_TRUE(wait_until([&] { return pixel(28, 22) == close && pixel(51, 22) == minimize; }));
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(TitleBarTest, ClickIsPressAndReleaseOnTheSameButton) {
  place({28, 22, 23});
  const ButtonKind kinds[] = {ButtonKind::Close, ButtonKind::Minimize, ButtonKind::Maximize};
  for (int i = 0; i < 3; ++i) {
    // Hovers each button in turn and samples at y = 17, which stays off the symbol, to wait for
    // the fill.
    const double x = 28 + 23 * i;
    ASSERT_TRUE(wait_until([&] { return pixel(x, 17) == fill_of(kinds[i], chrome::Appearance::Light); }))
        << "button " << i << " shows " << chrome_test::describe(pixel(x, 17));
    move_pointer_to(x, 22);
    // Waiting for the hover to show ensures the press lands on a tracked, hovered button.
    ASSERT_TRUE(wait_until([&] { return pixel(x, 22) != fill_of(kinds[i], chrome::Appearance::Light); }));
    press_primary();
    release_primary();
    // Each press and release in place adds exactly one click, and its kind must be the hovered
    // button's.
    ASSERT_TRUE(wait_until([&] { return clicks_.size() == static_cast<std::size_t>(i + 1); }));
    EXPECT_EQ(clicks_.back(), kinds[i]);
  }
}

TEST_F(TitleBarTest, ButtonsStayAboveWidgetsAddedToTheLayerLater) {
  place({28, 22, 23});
  const Pixel close = fill_of(ButtonKind::Close, chrome::Appearance::Light);
  ASSERT_TRUE(wait_until([&] { return pixel(28, 17) == close; }));
  // As an in-app browser view would be: a widget of its own over the corner.
  GtkWidget* cover = gtk_drawing_area_new();
  // A 200×100 solid blue widget added to the layer at its origin after the buttons, so it overlaps
  // all three.
  gtk_widget_set_size_request(cover, 200, 100);
  g_signal_connect(cover, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cairo, gpointer) -> gboolean {
                     cairo_set_source_rgb(cairo, 0, 0, 1);
                     cairo_paint(cairo);
                     return TRUE;
                   }),
                   nullptr);
  gtk_fixed_put(GTK_FIXED(layer_), cover, 0, 0);
  gtk_widget_show(cover);
  const Pixel blue = chrome_test::pixel_of(0, 0, 1);
  ASSERT_TRUE(wait_until([&] { return pixel(150, 60) == blue; })) << "the cover never showed";
  // The close centre at x = 28 must show its fill, and the maximize button at 28 + 2 * 23 = 74
  // must not be covered by blue.
  EXPECT_TRUE(wait_until([&] { return pixel(28, 17) == close && pixel(74, 17) != blue; }))
      << "the close button shows " << chrome_test::describe(pixel(28, 17));
}

TEST_F(TitleBarTest, AppearanceSwitchesMaterialAndButtonsInTheSameFrame) {
  place({28, 22, 23});
  const Pixel light = fill_of(ButtonKind::Close, chrome::Appearance::Light);
  const Pixel dark = fill_of(ButtonKind::Close, chrome::Appearance::Dark);
  ASSERT_NE(light, dark);
  ASSERT_TRUE(wait_until([&] { return pixel(28, 18) == light; }));

  // Dark, Light, Dark switches each way and then back again.
  for (chrome::Appearance appearance : {chrome::Appearance::Dark, chrome::Appearance::Light, chrome::Appearance::Dark}) {
    // What the window chrome does for an appearance change: both in one turn.
    material_->set_appearance(material_appearance(appearance));
    bar_->set_appearance(appearance);
    const Pixel wanted = appearance == chrome::Appearance::Dark ? dark : light;
    // Whichever changes first on screen, the other is there in the same
    // picture: no frame shows one without the other.
    bool seen = false;
    // Every poll samples the material and the close button in one picture, and the EXPECT_EQ
    // records any frame where only one of them has changed. The wait ends as soon as both match,
    // or at once on a mismatch, so a split frame fails on that frame rather than by timeout.
    ASSERT_TRUE(wait_until([&] {
      const Pixel background = pixel(200, 150);
      const Pixel button = pixel(28, 18);
      const bool material_changed = is_material(background, appearance);
      const bool button_changed = button == wanted;
      EXPECT_EQ(material_changed, button_changed)
          << "material " << chrome_test::describe(background) << ", button "
          << chrome_test::describe(button);
      seen = material_changed && button_changed;
      return seen || material_changed != button_changed;
    }));
    // Confirms the wait ended because both had changed, not because they disagreed.
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace kestrimo::chrome::gtk
