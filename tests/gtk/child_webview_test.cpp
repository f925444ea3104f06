// Child webviews: placed in points over the main webview, where the screen
// shows them; hidden, shown, moved and closed; one label per webview in the
// whole application.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display_session.h"
#include "shell/gtk/handles.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

const Rgb kBlue{0, 0, 255};
const Rgb kRed{255, 0, 0};

std::string solid_page(const char* colour) {
  return std::string("data:text/html,<body style='margin:0;background:") + colour + "'></body>";
}

class ChildWebviewTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  // A shown window whose main webview is all blue.
  shell::WindowRef blue_window(const shell::AppHandle& app) {
    auto webview = main_webview_options();
    webview.url = solid_page("rgb(0,0,255)");
    auto window = create_window(app, shell, main_window_options(), webview);
    if (window == nullptr || !show_and_wait(window)) return nullptr;
    return window;
  }

  // A red child webview at `position` with `size`, loaded.
  shell::WebviewRef red_child(const shell::WindowRef& window, const std::string& label, shell::Point position,
                              shell::Size size) {
    shell::WebviewOptions options;
    options.label = label;
    options.url = solid_page("rgb(255,0,0)");
    const std::size_t seen = shell.page_loads.size();
    auto child = window->add_child_webview(options, position, size);
    if (!child) {
      ADD_FAILURE() << child.error();
      return nullptr;
    }
    if (!wait_for_load(shell, options.url, seen, label)) return nullptr;
    return *child;
  }

  // The screen point of `point` in the window's content (the layer where
  // child webviews go).
  static void content_point(const shell::WindowRef& window, int x, int y, int& screen_x, int& screen_y) {
    shell::gtk::WindowCore* core = shell::gtk::window_core(*window);
    int in_window_x = 0, in_window_y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(core->child_layer()), GTK_WIDGET(core->native()), x, y,
                                     &in_window_x, &in_window_y);
    window_origin(core->native(), screen_x, screen_y);
    screen_x += in_window_x;
    screen_y += in_window_y;
  }

  // Waits until each content point shows its colour.
  static bool shows(const shell::WindowRef& window, std::vector<std::pair<std::pair<int, int>, Rgb>> expected) {
    std::string wrong;
    const bool all = wait_until([&] {
      wrong.clear();
      for (const auto& [point, colour] : expected) {
        int x = 0, y = 0;
        content_point(window, point.first, point.second, x, y);
        const Rgb seen = screen_pixel(x, y);
        if (seen != colour) {
          wrong += " (" + std::to_string(point.first) + "," + std::to_string(point.second) + ") is " +
                   std::to_string(seen.red) + "," + std::to_string(seen.green) + "," + std::to_string(seen.blue);
        }
      }
      return wrong.empty();
    });
    if (!all) ADD_FAILURE() << "the screen differs:" << wrong;
    return all;
  }

  ShellRun shell;
};

TEST_F(ChildWebviewTest, ShowsWhereItIsPlacedAndGoesWhenHiddenOrClosed) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = blue_window(app);
    ASSERT_NE(window, nullptr);
    auto child = red_child(window, "child", {200, 100}, {300, 200});
    ASSERT_NE(child, nullptr);
    // Inside its rectangle, at its corners, and just outside every edge.
    const auto placed = std::vector<std::pair<std::pair<int, int>, Rgb>>{
        {{200, 100}, kRed}, {{499, 299}, kRed}, {{350, 200}, kRed}, {{199, 150}, kBlue},
        {{500, 150}, kBlue}, {{350, 99}, kBlue}, {{350, 300}, kBlue}};
    EXPECT_TRUE(shows(window, placed));
    EXPECT_EQ(child->bounds(), Result<shell::Rect>(shell::Rect{200, 100, 300, 200}));

    ASSERT_TRUE(child->hide());
    EXPECT_EQ(child->is_visible(), Result<bool>(false));
    EXPECT_TRUE(shows(window, {{{350, 200}, kBlue}}));
    ASSERT_TRUE(child->show());
    EXPECT_TRUE(shows(window, {{{350, 200}, kRed}}));

    // Moved and resized in points; GTK places on whole points.
    ASSERT_TRUE(child->set_position({600.4, 400.6}));
    ASSERT_TRUE(child->set_size({100, 50}));
    EXPECT_EQ(child->bounds(), Result<shell::Rect>(shell::Rect{600, 401, 100, 50}));
    EXPECT_TRUE(shows(window, {{{350, 200}, kBlue}, {{600, 401}, kRed}, {{699, 450}, kRed}, {{700, 425}, kBlue}}));

    ASSERT_TRUE(child->close());
    EXPECT_TRUE(shows(window, {{{650, 425}, kBlue}}));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(ChildWebviewTest, LabelsAreUniqueAcrossTheApplicationAndFoundEverywhere) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = blue_window(app);
    ASSERT_NE(window, nullptr);
    auto child = red_child(window, "browser-1", {0, 0}, {10, 10});
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(app->webview("browser-1"), child);
    EXPECT_EQ(app->webview("main"), window->main_webview());
    EXPECT_EQ(app->window("main"), window);
    EXPECT_EQ(app->webview("nobody"), nullptr);

    shell::WebviewOptions taken;
    for (const char* label : {"browser-1", "main"}) {
      taken.label = label;
      auto again = window->add_child_webview(taken, {0, 0}, {10, 10});
      ASSERT_FALSE(again) << label;
      EXPECT_EQ(again.error(), std::string("a webview labelled ") + label + " exists already");
    }
    // Another window's main webview may not take a child's label either.
    auto other = main_window_options();
    other.label = "other";
    auto other_webview = main_webview_options();
    other_webview.label = "browser-1";
    EXPECT_FALSE(app->create_window(other, other_webview));
    EXPECT_EQ(app->window("other"), nullptr);

    // Once closed, the label is free again.
    ASSERT_TRUE(child->close());
    auto reopened = red_child(window, "browser-1", {0, 0}, {10, 10});
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, child);
    EXPECT_EQ(app->webview("browser-1"), reopened);
    EXPECT_FALSE(reopened->is_closed());
  });
  ASSERT_TRUE(status) << status.error();
}

// Weak references to a widget and to everything inside it, WebKit's own
// internal widgets included; each is emptied once its object is freed.
class FreedWatch {
 public:
  explicit FreedWatch(GtkWidget* widget) {
    watch(G_OBJECT(widget));
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer self) { static_cast<FreedWatch*>(self)->watch(G_OBJECT(child)); }, this);
  }
  FreedWatch(const FreedWatch&) = delete;
  FreedWatch& operator=(const FreedWatch&) = delete;
  ~FreedWatch() {
    for (auto& ref : refs_) g_weak_ref_clear(ref.get());
  }

  std::size_t watched() const { return refs_.size(); }
  // The type names of the objects still alive.
  std::vector<std::string> alive() const {
    std::vector<std::string> names;
    for (const auto& ref : refs_) {
      if (GObject* object = G_OBJECT(g_weak_ref_get(ref.get()))) {
        names.emplace_back(G_OBJECT_TYPE_NAME(object));
        g_object_unref(object);
      }
    }
    return names;
  }

 private:
  void watch(GObject* object) {
    refs_.push_back(std::make_unique<GWeakRef>());
    g_weak_ref_init(refs_.back().get(), object);
  }
  std::vector<std::unique_ptr<GWeakRef>> refs_;
};

TEST_F(ChildWebviewTest, ClosingFreesTheViewWithEverythingWebKitPutInIt) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = blue_window(app);
    ASSERT_NE(window, nullptr);
    // Every cycle of the product's browser views makes and closes one; what
    // a closed view leaves behind adds up over a session.
    for (int round = 0; round < 2; ++round) {
      auto child = red_child(window, "browser-freed", {10, 10}, {100, 100});
      ASSERT_NE(child, nullptr);
      WebKitWebView* view = native_view(window, "browser-freed");
      ASSERT_NE(view, nullptr);
      const FreedWatch watch(GTK_WIDGET(view));
      // The view itself and at least the widget WebKit keeps inside it.
      ASSERT_GE(watch.watched(), 2u);
      ASSERT_TRUE(child->close());
      EXPECT_TRUE(wait_until([&] { return watch.alive().empty(); }))
          << "still alive after close: " << testing::PrintToString(watch.alive());
    }
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(ChildWebviewTest, TheMainWebviewHasNoPlacementOfItsOwn) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = blue_window(app);
    ASSERT_NE(window, nullptr);
    auto main = window->main_webview();
    for (const Status& refused : {main->set_position({1, 1}), main->set_size({1, 1}), main->hide(), main->show()}) {
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error(), "the main webview fills its window and has no placement of its own");
    }
    EXPECT_FALSE(main->bounds());
    // Closing it closes nothing else: the window stays, showing what lies
    // beneath (here: nothing but the transparent window).
    ASSERT_TRUE(main->close());
    EXPECT_TRUE(main->is_closed());
    EXPECT_FALSE(window->is_closed());
    EXPECT_TRUE(window->show());
    EXPECT_EQ(window->main_webview(), main);
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
