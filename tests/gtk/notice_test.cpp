// A window's notice on GTK: drawn over the bottom of the page, clear of the
// window buttons; its message shown exactly as given (never as markup or
// mnemonics); its actions real push buttons named by their labels, focused
// from the keyboard and activated by Enter, Space, a click or the
// accessibility action; replaced and hidden on request, also from inside its
// own action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_session.h"
#include "shell/gtk/handles.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

// Returns nullptr when the window has no GTK core, so callers can ASSERT_NE on the result instead
// of dereferencing null.
const shell::gtk::NoticeBar* bar_of(const shell::WindowRef& window) {
  const shell::gtk::WindowCore* core = shell::gtk::window_core(*window);
  return core != nullptr ? core->notice_bar() : nullptr;
}

// Offsets 0 to -1 ask for the whole text; the string is copied before g_free releases it. "<no
// text>" is returned for objects without the ATK text interface, so a later comparison fails
// visibly.
std::string accessible_text(AtkObject* accessible) {
  if (!ATK_IS_TEXT(accessible)) return "<no text>";
  gchar* text = atk_text_get_text(ATK_TEXT(accessible), 0, -1);
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

class NoticeTest : public testing::Test {
 protected:
  // Runs once, before any test of the suite creates a window.
  static void SetUpTestSuite() { ensure_display_session(); }

  ShellRun shell;
};

TEST_F(NoticeTest, ShowsTheTextAsGivenWithPushButtonsTheKeyboardAndScreenReadersUse) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    shell::WindowOptions options = main_window_options();
    options.buttons = shell::WindowButtons{};
    auto window = create_window(app, shell, options, main_webview_options());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    GtkWindow* native = native_window(window);
    // Focus is needed because xdotool keys go to the focused window; waiting for the shell's own
    // focused state keeps later keystrokes from racing the focus change.
    ASSERT_TRUE(window->focus());
    ASSERT_TRUE(wait_until([&] { return window->state()->focused; }));

    std::vector<std::string> pressed;
    // Tags, an ampersand, an underscore, a newline and CJK text together: any markup parsing,
    // escaping or mnemonic handling would change the stored text and fail the equality checks
    // below.
    const std::string message = "<b>not bold</b> & <i>x</i> _not_a_mnemonic\n日志：/tmp/<span>";
    ASSERT_TRUE(window->show_notice(shell::Notice{
        .kind = shell::NoticeKind::Error,
        .message = message,
        .actions = {{"restart", "重新_启动"}, {"show-log", "<b>显示日志</b>"}},
        .on_action = [&](const std::string& id) { pressed.push_back(id); },
    }));
    // This pointer is used again after hide_notice and a second show_notice, so the window must
    // keep the same bar object.
    const shell::gtk::NoticeBar* bar = bar_of(window);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->shown());

    // Plain text: the label and its layout hold the characters given.
    EXPECT_EQ(gtk_label_get_text(bar->message()), message);
    EXPECT_FALSE(gtk_label_get_use_markup(bar->message()));
    // The layout's text is what gets drawn, so it is checked as well as the label's stored text.
    EXPECT_EQ(pango_layout_get_text(gtk_label_get_layout(bar->message())), message);
    EXPECT_EQ(accessible_text(gtk_widget_get_accessible(GTK_WIDGET(bar->message()))), message);
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(bar->widget())), ATK_ROLE_INFO_BAR);

    // Two actions give two buttons, in the order the actions were listed.
    ASSERT_EQ(bar->buttons().size(), 2u);
    const std::vector<std::string> labels{"重新_启动", "<b>显示日志</b>"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
      GtkWidget* button = bar->buttons()[i];
      EXPECT_TRUE(GTK_IS_BUTTON(button));
      EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(button)), labels[i]);
      // Without underline use, the "_" in 重新_启动 stays a visible character.
      EXPECT_FALSE(gtk_button_get_use_underline(GTK_BUTTON(button)));
      AtkObject* accessible = gtk_widget_get_accessible(button);
      EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PUSH_BUTTON);
      // The accessible name is the raw label, tags included.
      EXPECT_EQ(std::string(atk_object_get_name(accessible)), labels[i]);
      EXPECT_TRUE(gtk_widget_get_can_focus(button));
    }

    // Over the bottom of the page, off the edges, far from the window
    // buttons at the top left.
    GtkWidget* content = shell::gtk::window_core(*window)->content();
    // A height of 0 or 1 means the bar has not been laid out yet, so the geometry below would be
    // meaningless.
    ASSERT_TRUE(wait_until([&] { return gtk_widget_get_allocated_height(bar->widget()) > 1; }));
    int x = 0, y = 0;
    // Converts the bar's top-left corner into the content widget's coordinates.
    gtk_widget_translate_coordinates(bar->widget(), content, 0, 0, &x, &y);
    const int width = gtk_widget_get_allocated_width(bar->widget());
    const int height = gtk_widget_get_allocated_height(bar->widget());
    // Margins of 16 on the left, right and bottom: with content 800 wide, the bar spans x 16 to
    // 784.
    EXPECT_EQ(x, 16);
    EXPECT_EQ(x + width, gtk_widget_get_allocated_width(content) - 16);
    EXPECT_EQ(y + height, gtk_widget_get_allocated_height(content) - 16);
    // Keeps the bar well below the top of the window.
    EXPECT_GT(y, 200);

    // Drawn above the page, and gone again when hidden.
    int left = 0, top = 0;
    window_origin(native, left, top);
    // A screen point inside the bar: its horizontal middle, 4 pixels below its top edge.
    const int spot_x = left + x + width / 2, spot_y = top + y + 4;
    // Hidden first so the spot can be seen showing the page alone.
    ASSERT_TRUE(window->hide_notice());
    // A page of one known colour, on screen before the notice comes back.
    const Rgb page{10, 120, 200};
    ASSERT_TRUE(window->main_webview()->evaluate_script(
        "document.documentElement.style.background = document.body.style.background = 'rgb(10, 120, 200)'"));
    // Proves the spot shows page colour while no notice is shown.
    ASSERT_TRUE(wait_until([&] { return screen_pixel(spot_x, spot_y) == page; }));
    ASSERT_TRUE(window->show_notice(shell::Notice{
        .kind = shell::NoticeKind::Error,
        .message = message,
        .actions = {{"restart", "重新_启动"}, {"show-log", "<b>显示日志</b>"}},
        .on_action = [&](const std::string& id) { pressed.push_back(id); },
    }));
    // Any other colour at the spot means the bar is painted over the page.
    EXPECT_TRUE(wait_until([&] { return screen_pixel(spot_x, spot_y) != page; }));

    // The keyboard: the first button has the focus; Return activates it,
    // Tab moves on, Space activates the next.
    ASSERT_EQ(gtk_window_get_focus(native), bar->buttons()[0]);
    command_output("xdotool key --clearmodifiers Return");
    // Return on the first button records "restart".
    ASSERT_TRUE(wait_until([&] { return pressed.size() == 1; }));
    command_output("xdotool key --clearmodifiers Tab");
    ASSERT_TRUE(wait_until([&] { return gtk_window_get_focus(native) == bar->buttons()[1]; }));
    command_output("xdotool key --clearmodifiers space");
    // Space on the second button records "show-log".
    ASSERT_TRUE(wait_until([&] { return pressed.size() == 2; }));
    // A screen reader's "click".
    AtkObject* accessible = gtk_widget_get_accessible(bar->buttons()[0]);
    ASSERT_TRUE(ATK_IS_ACTION(accessible));
    // Action index 0 is the button's only ATK action, named "click".
    EXPECT_EQ(std::string(atk_action_get_name(ATK_ACTION(accessible), 0)), "click");
    ASSERT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
    ASSERT_TRUE(wait_until([&] { return pressed.size() == 3; }));
    EXPECT_EQ(pressed, (std::vector<std::string>{"restart", "show-log", "restart"}));

    ASSERT_TRUE(window->hide_notice());
    EXPECT_FALSE(bar->shown());
    // Hiding removes the buttons, not only the bar's visibility.
    EXPECT_TRUE(bar->buttons().empty());
    EXPECT_TRUE(wait_until([&] { return screen_pixel(spot_x, spot_y) == page; }));
    EXPECT_TRUE(window->hide_notice());  // nothing shown: no error
  });
  // A failed run reports its error text.
  ASSERT_TRUE(status) << status.error();
}

TEST_F(NoticeTest, AnActionMayReplaceOrHideItsOwnNotice) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    int replaced = 0;
    bool hidden = false;
    // The handler captures itself by reference, so each replacement notice reuses it; it must live
    // until the run ends.
    std::function<void(const std::string&)> handler = [&](const std::string& id) {
      if (id == "hide") {
        (void)window->hide_notice();
        hidden = true;
        return;
      }
      ++replaced;
      (void)window->show_notice(shell::Notice{.kind = shell::NoticeKind::Info,
                                              .message = "replaced " + std::to_string(replaced),
                                              .actions = {{"hide", "Hide"}},
                                              .on_action = handler});
    };
    ASSERT_TRUE(window->show_notice(shell::Notice{.kind = shell::NoticeKind::Error,
                                                  .message = "first",
                                                  .actions = {{"replace", "Replace"}, {"other", "Other"}},
                                                  .on_action = handler}));
    // Fetched once; the checks after replacement use the same pointer, so the replacement reuses
    // the bar.
    const shell::gtk::NoticeBar* bar = bar_of(window);
    ASSERT_NE(bar, nullptr);
    // gtk_button_clicked emits "clicked" synchronously, so the handler has run when it returns and
    // no wait is needed.
    gtk_button_clicked(GTK_BUTTON(bar->buttons()[0]));
    ASSERT_EQ(replaced, 1);
    EXPECT_EQ(gtk_label_get_text(bar->message()), std::string("replaced 1"));
    ASSERT_EQ(bar->buttons().size(), 1u);
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(bar->buttons()[0])), std::string("Hide"));
    gtk_button_clicked(GTK_BUTTON(bar->buttons()[0]));
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(bar->shown());
    // Keeps the loop running briefly after the bar was hidden from inside its own click, before
    // the run ends.
    spin_for(100ms);
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
