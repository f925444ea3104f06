// The menu bar on GTK: the application's menu model with one action per item,
// accelerators bound to them (real key presses included), menu events for
// items with ids, standard items carried out by the shell, and a menu that
// cannot be built ending the run with its error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "display_session.h"
#include "glib/glib_raii.h"
#include "shell/gtk/accelerator.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using testing::ElementsAre;

// Builds a normal item. enabled defaults to true, so only the greyed-out case passes false.
shell::MenuItem item(std::string id, std::string label, std::string accelerator, bool enabled = true) {
  shell::MenuItem made;
  made.id = std::move(id);
  made.label = std::move(label);
  made.accelerator = std::move(accelerator);
  made.enabled = enabled;
  return made;
}

// A submenu carries no id or accelerator; only its kind, label and children are set.
shell::MenuItem submenu_of(std::string label, std::vector<shell::MenuItem> children) {
  shell::MenuItem made;
  made.kind = shell::MenuItem::Kind::Submenu;
  made.label = std::move(label);
  made.children = std::move(children);
  return made;
}

// The default menu with zoom items at the top of View, as the application
// builds it.
shell::Menu zoom_menu() {
  shell::Menu menu = shell::default_menu("KESTRIMO");
  for (auto& submenu : menu.items) {
    if (submenu.label != "View") continue;
    shell::MenuItem separator;
    separator.kind = shell::MenuItem::Kind::Separator;
    // Puts the three zoom items and a separator at the front of View, before the default View
    // items.
    submenu.children.insert(submenu.children.begin(),
                            {item("kestrimo-zoom-out", "缩小", "CmdOrCtrl+Minus"),
                             item("kestrimo-zoom-in", "放大", "CmdOrCtrl+Shift+Equal"),
                             item("kestrimo-zoom-reset", "实际大小", "CmdOrCtrl+0"), separator});
  }
  // Appended last, with a disabled item and an id that is not a valid GAction name.
  menu.items.push_back(submenu_of("Test", {item("greyed-out", "Greyed out", "", false),
                                                    item("odd id/ with spaces", "Odd", "")}));
  return menu;
}

// Every GTK query here goes through the process's default GApplication, cast to GtkApplication.
GtkApplication* application() { return GTK_APPLICATION(g_application_get_default()); }

std::vector<std::string> accels_for(const std::string& action) {
  std::vector<std::string> accels;
  // Returns a NULL-terminated string array owned by the caller; each entry is copied and the array
  // is then freed with g_strfreev.
  gchar** list = gtk_application_get_accels_for_action(application(), action.c_str());
  for (gchar** accel = list; accel != nullptr && *accel != nullptr; ++accel) accels.emplace_back(*accel);
  g_strfreev(list);
  return accels;
}

// The labels of a menu model's items, sections flattened, with each item's
// action when it has one.
std::vector<std::string> entries(GMenuModel* model) {
  std::vector<std::string> found;
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    // A section link marks a group, not an entry: its items are spliced in place by recursion, so
    // the caller sees one flat list. adopt takes over the returned reference, and a null link
    // gives an empty ref that tests false.
    if (auto section = glib::GRef<GMenuModel>::adopt(g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION))) {
      auto inner = entries(section.get());
      found.insert(found.end(), inner.begin(), inner.end());
      continue;
    }
    gchar* label = nullptr;
    gchar* action = nullptr;
    // Both attributes are optional, and an unset one leaves its pointer null. That gives an empty
    // label or no " -> action" suffix; a full entry reads, for example, "About KESTRIMO ->
    // app.about".
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
    found.push_back(std::string(label != nullptr ? label : "") + (action != nullptr ? " -> " + std::string(action) : ""));
    g_free(label);
    g_free(action);
  }
  return found;
}

// The submenu labelled `label`, looked for through the sections.
glib::GRef<GMenuModel> submenu(GMenuModel* model, const std::string& label) {
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    if (auto section = glib::GRef<GMenuModel>::adopt(g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION))) {
      // A section that does not hold the label does not end the search; the loop moves on to the
      // next item.
      if (auto found = submenu(section.get(), label)) return found;
      continue;
    }
    gchar* text = nullptr;
    g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &text);
    const bool match = text != nullptr && label == text;
    g_free(text);
    // Returns the matching item's submenu link, adopted; the ref is empty if that item has no
    // submenu.
    if (match) return glib::GRef<GMenuModel>::adopt(g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU));
  }
  // Empty: no item at any depth of sections has that label.
  return {};
}

class MenuTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  // Both handlers are set before each run: the menu comes from zoom_menu, and each menu event's id
  // is appended to events, which the tests compare in order.
  void SetUp() override {
    shell.menu = [](const shell::AppHandle&) -> Result<shell::Menu> { return zoom_menu(); };
    shell.menu_event = [this](const shell::AppHandle&, const shell::MenuEvent& event) { events.push_back(event.id); };
  }
  ShellRun shell;
  std::vector<std::string> events;
};

TEST_F(MenuTest, ItemsBecomeActionsWithTheirAcceleratorsOnTheApplicationsMenuBar) {
  auto status = shell.run([&](const shell::AppHandle&) {
    GMenuModel* bar = gtk_application_get_menubar(application());
    ASSERT_NE(bar, nullptr);
    // The default menu's submenus come first, followed by the Test submenu appended by zoom_menu.
    EXPECT_THAT(entries(bar), ElementsAre("KESTRIMO", "File", "Edit", "View", "Window", "Help", "Test"));
    auto view = submenu(bar, "View");
    ASSERT_TRUE(view);
    // Items with ids become actions named app.menu. plus the id, while standard items such as
    // Toggle Full Screen use their own app actions.
    EXPECT_THAT(entries(view.get()),
                ElementsAre("缩小 -> app.menu.kestrimo-zoom-out", "放大 -> app.menu.kestrimo-zoom-in",
                            "实际大小 -> app.menu.kestrimo-zoom-reset", "Toggle Full Screen -> app.toggle-fullscreen"));
    auto app_menu = submenu(bar, "KESTRIMO");
    ASSERT_TRUE(app_menu);
    EXPECT_THAT(entries(app_menu.get()), ElementsAre("About KESTRIMO -> app.about", "Quit KESTRIMO -> app.quit"));
    auto test_menu = submenu(bar, "Test");
    ASSERT_TRUE(test_menu);
    const auto test_entries = entries(test_menu.get());
    ASSERT_EQ(test_entries.size(), 2u);
    // Only the first Test entry is checked exactly; the second one's action name comes from the
    // odd id and is read further down.
    EXPECT_EQ(test_entries[0], "Greyed out -> app.menu.greyed-out");

    EXPECT_THAT(accels_for("app.menu.kestrimo-zoom-out"), ElementsAre("<Primary>minus"));
    // The shifted "=" key gives "+" on this keyboard, which GTK matches by.
    EXPECT_THAT(accels_for("app.menu.kestrimo-zoom-in"), ElementsAre("<Primary><Shift>equal", "<Primary>plus"));
    EXPECT_THAT(accels_for("app.menu.kestrimo-zoom-reset"), ElementsAre("<Primary>0"));
    EXPECT_THAT(accels_for("app.quit"), ElementsAre("<Primary>q"));
    EXPECT_THAT(accels_for("app.toggle-fullscreen"), ElementsAre("F11"));
    EXPECT_TRUE(accels_for("app.copy").empty()) << "the editing keys stay with the page";

    GActionGroup* actions = G_ACTION_GROUP(application());
    EXPECT_TRUE(g_action_group_get_action_enabled(actions, "menu.kestrimo-zoom-in"));
    EXPECT_FALSE(g_action_group_get_action_enabled(actions, "menu.greyed-out"));
    // Of the three activations, the disabled greyed-out one produces no event, which leaves the
    // two ids expected below.
    g_action_group_activate_action(actions, "menu.kestrimo-zoom-reset", nullptr);
    g_action_group_activate_action(actions, "menu.greyed-out", nullptr);
    // An id that is no valid action name gets an action name that is, and
    // its event still carries the id.
    const std::string odd_action = test_entries[1].substr(test_entries[1].find("app.") + 4);
    ASSERT_TRUE(g_action_name_is_valid(odd_action.c_str())) << odd_action;
    g_action_group_activate_action(actions, odd_action.c_str(), nullptr);
    EXPECT_THAT(events, ElementsAre("kestrimo-zoom-reset", "odd id/ with spaces"));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(MenuTest, AcceleratorKeysReachTheMenuBeforeThePage) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    ASSERT_TRUE(window->focus());
    ASSERT_TRUE(window->main_webview()->focus());
    ASSERT_TRUE(wait_until([&] { return window->state()->focused; }));
    // Records every keydown key in the page, so the test can tell whether the accelerators leaked
    // through to it.
    ASSERT_EQ(evaluate(window->main_webview(), "(window.__keys = [], addEventListener('keydown', (e) => "
                                               "window.__keys.push(e.key)), 1)"),
              "1");
    // --clearmodifiers releases any modifiers already held, so each press carries only the
    // modifiers it names.
    for (const char* keys : {"ctrl+shift+equal", "ctrl+minus", "ctrl+0"}) {
      command_output(std::string("xdotool key --clearmodifiers ") + keys);
    }
    EXPECT_TRUE(wait_until([&] { return events.size() == 3; }));
    // The events arrive in the order the keys were pressed: equal with Shift maps to zoom-in, then
    // minus, then 0.
    EXPECT_THAT(events, ElementsAre("kestrimo-zoom-in", "kestrimo-zoom-out", "kestrimo-zoom-reset"));
    // A plain key still reaches the page, after them.
    command_output("xdotool key --clearmodifiers x");
    EXPECT_TRUE(wait_until([&] { return evaluate(window->main_webview(), "window.__keys.includes('x')") == "true"; }));
    // None of the accelerated keys reached the page's listener, though the plain x did.
    EXPECT_EQ(evaluate(window->main_webview(), "window.__keys.filter((k) => ['=', '+', '-', '0'].includes(k))"),
              "[]");
  });
  ASSERT_TRUE(status) << status.error();
}

// Whether a popup window (a menu) is on screen.
bool popup_mapped() {
  // The returned list is new but does not reference the windows in it, so only the list itself is
  // freed.
  GList* toplevels = gtk_window_list_toplevels();
  bool mapped = false;
  for (GList* node = toplevels; node != nullptr; node = node->next) {
    GtkWindow* window = GTK_WINDOW(node->data);
    // Only a mapped popup-type window counts, so a menu that was built but closed again reads as
    // no popup.
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(window))) {
      mapped = true;
    }
  }
  g_list_free(toplevels);
  return mapped;
}

TEST_F(MenuTest, F10OpensTheMenuAsAPopupWhoseItemsAreChosenByKeyboard) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    ASSERT_TRUE(window->focus());
    ASSERT_TRUE(window->main_webview()->focus());
    ASSERT_TRUE(wait_until([&] { return window->state()->focused; }));
    // F10 is bound to the shell's own popup action rather than to an item of the menu.
    EXPECT_THAT(accels_for("app.kestrimo-menu-popup"), ElementsAre("F10"));
    command_output("xdotool key --clearmodifiers F10");
    ASSERT_TRUE(wait_until(popup_mapped)) << "F10 opened no menu";
    // KESTRIMO, File, Edit, View: into View, past 缩小 to 放大.
    command_output("xdotool key --clearmodifiers Down Down Down Down Right Down Return");
    EXPECT_TRUE(wait_until([&] { return events.size() == 1; }));
    EXPECT_THAT(events, ElementsAre("kestrimo-zoom-in"));
    // Choosing the item by keyboard also takes the popup off screen.
    EXPECT_TRUE(wait_until([] { return !popup_mapped(); }));
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(MenuTest, StandardItemsActOnTheFocusedWindowAndItsWebview) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    ASSERT_TRUE(window->focus());
    ASSERT_TRUE(wait_until([&] { return window->state()->focused; }));
    GActionGroup* actions = G_ACTION_GROUP(application());

    // The test looks for KESTRIMO in the page's selection as proof that select-all acted on the
    // focused window's webview.
    g_action_group_activate_action(actions, "select-all", nullptr);
    EXPECT_TRUE(wait_until([&] {
      return evaluate(window->main_webview(), "getSelection().toString().includes('KESTRIMO')") == "true";
    }));
    g_action_group_activate_action(actions, "toggle-fullscreen", nullptr);
    EXPECT_TRUE(wait_until([&] { return window->is_fullscreen() == Result<bool>(true); }));
    g_action_group_activate_action(actions, "toggle-fullscreen", nullptr);
    EXPECT_TRUE(wait_until([&] { return window->is_fullscreen() == Result<bool>(false); }));
    g_action_group_activate_action(actions, "maximize", nullptr);
    EXPECT_TRUE(wait_until([&] { return window->state()->maximized; }));
    g_action_group_activate_action(actions, "minimize", nullptr);
    // Minimizing is read from the X server: xwininfo reports the native window as unmapped.
    EXPECT_TRUE(wait_until([&] { return xwininfo(native_window(window)).find("IsUnMapped") != std::string::npos; }));
    ASSERT_TRUE(window->unminimize());
    EXPECT_TRUE(events.empty()) << "standard items are no menu events";

    // Closing the only window through the standard item ends in the shell asking to exit, which
    // the wait observes.
    g_action_group_activate_action(actions, "close-window", nullptr);
    EXPECT_TRUE(wait_until([&] { return shell.exit_requested(); }));
  });
  ASSERT_TRUE(status) << status.error();
}

// A menu builder paired with the exact error the run must end with. PrintTo prints only the name,
// so a failing case is shown by its name and not by the std::function's bytes.
struct BadMenu {
  const char* name;
  std::function<Result<shell::Menu>()> build;
  std::string error;
  friend void PrintTo(const BadMenu& c, std::ostream* out) { *out << c.name; }
};

// Each case fails at a different point: the handler itself, parsing an accelerator, two items
// sharing an id, and an item with neither an id nor a role.
const BadMenu kBadMenus[] = {
    {"HandlerFails", []() -> Result<shell::Menu> { return fail("no menu today"); }, "no menu today"},
    {"UnknownKey",
     []() -> Result<shell::Menu> {
       shell::Menu menu;
       menu.items.push_back(submenu_of("M", {item("a", "A", "CmdOrCtrl+Banana")}));
       return menu;
     },
     "unknown key \"Banana\" in an accelerator"},
    {"TwoItemsOneId",
     []() -> Result<shell::Menu> {
       shell::Menu menu;
       menu.items.push_back(submenu_of("M", {item("same", "A", ""), item("same", "B", "")}));
       return menu;
     },
     "the menu has two items with the id \"same\""},
    {"ItemThatDoesNothing",
     []() -> Result<shell::Menu> {
       shell::Menu menu;
       menu.items.push_back(submenu_of("M", {item("", "Idle", "")}));
       return menu;
     },
     "the menu item \"Idle\" has neither an id nor a standard role"},
};

class BadMenuTest : public testing::TestWithParam<BadMenu> {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  ShellRun shell;
};

TEST_P(BadMenuTest, EndsTheRunWithTheErrorBeforeSetup) {
  // The lambda captures nothing; GetParam is static, so it reads the current case at the moment
  // the menu is built.
  shell.menu = [](const shell::AppHandle&) { return GetParam().build(); };
  bool setup_ran = false;
  auto status = shell.run_with_setup([&](const shell::AppHandle&) -> Status {
    setup_ran = true;
    return ok();
  });
  // The builder's error ends the run before the setup callback and before any run event, so a bad
  // menu never lets the application start.
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), GetParam().error);
  EXPECT_FALSE(setup_ran);
  EXPECT_TRUE(shell.run_events.empty());
}

// The last argument names each instance after its case, for example
// Menus/BadMenuTest.EndsTheRunWithTheErrorBeforeSetup/UnknownKey.
INSTANTIATE_TEST_SUITE_P(Menus, BadMenuTest, testing::ValuesIn(kBadMenus),
                         [](const auto& info) { return std::string(info.param.name); });

// CmdOrCtrl, in either spelling, maps to <Primary>, and letters come out lowercased. Named keys
// take their GDK names, for example PageDown becoming Page_Down, and a repeated modifier appears
// only once.
TEST(Accelerators, ShellSyntaxBecomesGtkSyntax) {
  struct Case {
    const char* shell;
    const char* gtk;  // nullptr: refused
  };
  const Case cases[] = {
      {"CmdOrCtrl+Shift+Equal", "<Primary><Shift>equal"},
      {"CmdOrCtrl+Minus", "<Primary>minus"},
      {"CmdOrCtrl+0", "<Primary>0"},
      {"CmdOrCtrl+Q", "<Primary>q"},
      {"commandorcontrol+plus", "<Primary>plus"},
      {"F11", "F11"},
      {"Shift+F24", "<Shift>F24"},
      {"Ctrl+Alt+Delete", "<Control><Alt>Delete"},
      {"Super+Space", "<Super>space"},
      {"Alt+PageDown", "<Alt>Page_Down"},
      {"Ctrl+Shift+Ctrl+K", "<Control><Shift>k"},
      {"F25", nullptr},
      {"F0", nullptr},
      {"Ctrl+", nullptr},
      {"+A", nullptr},
      {"Hyper+A", nullptr},
      {"", nullptr},
      {"Ctrl+Banana", nullptr},
  };
  for (const auto& c : cases) {
    auto converted = shell::gtk::gtk_accelerator(c.shell);
    if (c.gtk == nullptr) {
      // value_or("") shows what an input that was accepted by mistake turned into.
      EXPECT_FALSE(converted) << c.shell << " became " << converted.value_or("");
    } else {
      EXPECT_EQ(converted, Result<std::string>(c.gtk)) << c.shell;
    }
  }
}

}  // namespace
}  // namespace kestrimo::gtk_test
