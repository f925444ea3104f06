/*
 * Turns the application's menu tree into a GMenu model set as the GtkApplication's menu bar, with
 * one GSimpleAction per item and the items' accelerators bound to those actions. Builder walks the
 * items recursively and calls add_action for each leaf. Each action's "activate" handler gets a
 * pointer to an Action record in actions_, which sends standard roles to callbacks_.standard and
 * ids to callbacks_.item. install adds the F10 popup action last. The destructor clears the
 * accelerators of, and removes, each action listed in action_names_, so a bar that fails halfway
 * still cleans up.
 */
#include "shell/gtk/menu_bar.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "shell/gtk/accelerator.h"
#include "shell/gtk/window_frame.h"

namespace kestrimo::shell::gtk {

namespace {

// Fixed action names for the standard roles. None gives nullptr, but add_action only calls this
// after checking that the role is not None.
const char* standard_action(StandardItem role) {
  switch (role) {
    case StandardItem::Quit: return "quit";
    case StandardItem::CloseWindow: return "close-window";
    case StandardItem::Undo: return "undo";
    case StandardItem::Redo: return "redo";
    case StandardItem::Cut: return "cut";
    case StandardItem::Copy: return "copy";
    case StandardItem::Paste: return "paste";
    case StandardItem::SelectAll: return "select-all";
    case StandardItem::ToggleFullscreen: return "toggle-fullscreen";
    case StandardItem::Minimize: return "minimize";
    case StandardItem::Maximize: return "maximize";
    case StandardItem::About: return "about";
    case StandardItem::None: break;
  }
  return nullptr;
}

// GTK reads an underscore in a menu label as a mnemonic marker.
std::string menu_label(const std::string& label) {
  // Doubles each underscore so GTK shows it instead of reading a mnemonic: "Save_As" becomes
  // "Save__As".
  std::string escaped;
  for (char c : label) {
    if (c == '_') escaped += '_';
    escaped += c;
  }
  return escaped;
}

// GTK matches a key press by the symbol it produces, so "<Shift>equal"
// never matches the key that gives "plus" when shifted. The shifted symbol
// of the same physical key, without Shift, is what a press of Shift and that
// key produces; both are bound. Letters need nothing: GTK folds their case.
std::optional<std::string> shifted_variant(guint key, GdkModifierType modifiers) {
  // No variant without Shift, or for keys with a case (lower differs from upper). On a US layout,
  // "<Primary><Shift>equal" also gets "<Primary>plus".
  if ((modifiers & GDK_SHIFT_MASK) == 0 || gdk_keyval_to_lower(key) != gdk_keyval_to_upper(key)) return std::nullopt;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (keymap == nullptr || !gdk_keymap_get_entries_for_keyval(keymap, key, &keys, &count) || count == 0) {
    return std::nullopt;
  }
  guint shifted = 0;
  // Only the first keymap entry for the keyval is used; its keycode is translated with Shift held,
  // in that entry's group.
  const bool translated = gdk_keymap_translate_keyboard_state(keymap, keys[0].keycode, GDK_SHIFT_MASK, keys[0].group,
                                                              &shifted, nullptr, nullptr, nullptr) != FALSE;
  g_free(keys);
  // A failed translation, or one that gives back the same key, needs no second binding.
  if (!translated || shifted == 0 || shifted == key) return std::nullopt;
  const glib::GCharPtr name(gtk_accelerator_name(shifted, GdkModifierType(modifiers & ~GDK_SHIFT_MASK)));
  return std::string(name.get());
}

}  // namespace

std::string MenuBar::action_for_id(const std::string& id) {
  // Ids that are valid action names keep their name, for anyone reading the
  // application's actions; others get one that is.
  const std::string name = "menu." + id;
  // For example, id "save" gives "menu.save", which is valid, so the result is "app.menu.save".
  if (g_action_name_is_valid(name.c_str())) return "app." + name;
  // Otherwise each byte becomes two lowercase hex digits: id "a b" becomes "menu.x612062", giving
  // "app.menu.x612062".
  std::string encoded = "menu.x";
  for (unsigned char c : id) {
    static constexpr char kHex[] = "0123456789abcdef";
    encoded += kHex[c >> 4];
    encoded += kHex[c & 0xf];
  }
  return "app." + encoded;
}

class MenuBar::Builder {
 public:
  explicit Builder(MenuBar& bar) : bar_(bar) {}

  Result<glib::GRef<GMenu>> build(const std::vector<MenuItem>& items) {
    auto menu = glib::GRef<GMenu>::adopt(g_menu_new());
    // Separators split a menu into sections, as GMenu draws them.
    auto section = glib::GRef<GMenu>::adopt(g_menu_new());
    // Appends the current section only if it has items, so leading, trailing or doubled separators
    // add no empty section. A fresh section is started either way.
    auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0) {
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
      }
      section = glib::GRef<GMenu>::adopt(g_menu_new());
    };
    for (const auto& item : items) {
      switch (item.kind) {
        case MenuItem::Kind::Separator:
          close_section();
          break;
        case MenuItem::Kind::Submenu: {
          // Recurses with the same Builder, so ids_ catches duplicate ids across the whole tree,
          // and the first error is passed up unchanged.
          auto submenu = build(item.children);
          if (!submenu) return submenu;
          g_menu_append_submenu(section.get(), menu_label(item.label).c_str(), G_MENU_MODEL(submenu->get()));
          break;
        }
        case MenuItem::Kind::Action: {
          auto action = add_action(item);
          // Rewrapped because the error comes from a Result<std::string>, not from this function's
          // Result type.
          if (!action) return fail(action.error());
          g_menu_append(section.get(), menu_label(item.label).c_str(), action->c_str());
          break;
        }
      }
    }
    // Flushes the last section. An empty item list yields an empty GMenu.
    close_section();
    return menu;
  }

 private:
  // The detailed action name ("app.…") of an item, registered on first use.
  Result<std::string> add_action(const MenuItem& item) {
    std::string name;
    // A standard role wins over an id. Repeated standard items share one action name, and that
    // action is registered only once, further down.
    if (item.standard != StandardItem::None) {
      name = std::string("app.") + standard_action(item.standard);
    } else if (!item.id.empty()) {
      // insert reports false when the id is already in the set, so a duplicate id fails the whole
      // build.
      if (!ids_.insert(item.id).second) return fail("the menu has two items with the id \"" + item.id + "\"");
      name = action_for_id(item.id);
    } else {
      return fail("the menu item \"" + item.label + "\" has neither an id nor a standard role");
    }
    if (!item.accelerator.empty()) {
      auto accelerator = gtk_accelerator(item.accelerator);
      if (!accelerator) return fail(accelerator.error());
      guint key = 0;
      GdkModifierType modifiers{};
      gtk_accelerator_parse(accelerator->c_str(), &key, &modifiers);
      // gtk_accelerator_parse leaves key at 0 when it cannot read the string, which is the only
      // failure check made here.
      if (key == 0) return fail("GTK cannot read the accelerator \"" + item.accelerator + "\"");
      const auto shifted = shifted_variant(key, modifiers);
      // The array is null-terminated. With no shifted variant, the second slot is nullptr and ends
      // the list after one entry.
      const char* accels[] = {accelerator->c_str(), shifted ? shifted->c_str() : nullptr, nullptr};
      // This replaces any accelerators the action already had, so for a repeated standard item the
      // last one with an accelerator wins.
      gtk_application_set_accels_for_action(bar_.application_, name.c_str(), accels);
    }
    const std::string bare = name.substr(4);  // without "app."
    // Only the first item with a given name creates the action, so its enabled state and its
    // Action record are the ones kept.
    if (std::ranges::find(bar_.action_names_, bare) == bar_.action_names_.end()) {
      auto action = glib::GRef<GSimpleAction>::adopt(g_simple_action_new(bare.c_str(), nullptr));
      g_simple_action_set_enabled(action.get(), item.enabled);
      // A deque keeps existing elements in place on emplace_back, so earlier &context pointers
      // held by signal handlers stay valid.
      Action& context = bar_.actions_.emplace_back(Action{&bar_, item.id, item.standard});
      // Kept so the destructor can disconnect the handlers before the Action records go away.
      bar_.connections_.push_back(glib::connect_signal(action.get(), "activate", on_activate, &context));
      g_action_map_add_action(G_ACTION_MAP(bar_.application_), G_ACTION(action.get()));
      bar_.action_names_.push_back(bare);
    }
    return name;
  }

  MenuBar& bar_;
  std::set<std::string> ids_;
};

// Key is private, so only members such as install can call this public constructor, which
// make_unique needs.
MenuBar::MenuBar(Key, GtkApplication* application, Callbacks callbacks)
    : application_(application), callbacks_(std::move(callbacks)) {}

Result<std::unique_ptr<MenuBar>> MenuBar::install(GtkApplication* application, const Menu& menu,
                                                  Callbacks callbacks) {
  // The bar must exist first because Builder registers actions and connections on it while
  // building.
  auto bar = std::make_unique<MenuBar>(Key{}, application, std::move(callbacks));
  auto model = Builder(*bar).build(menu.items);
  if (!model) return fail(model.error());  // the half-built bar removes what it added
  bar->model_ = std::move(*model);
  // The menu bar is set only after the whole tree has built without error.
  gtk_application_set_menubar(application, G_MENU_MODEL(bar->model_.get()));
  bar->add_popup_action();
  return bar;
}

void MenuBar::add_popup_action() {
  // For example, "app.kestrimo-menu-popup" becomes "kestrimo-menu-popup", the bare name GActionMap
  // expects.
  const std::string bare = std::string(kPopupAction).substr(4);  // without "app."
  auto action = glib::GRef<GSimpleAction>::adopt(g_simple_action_new(bare.c_str(), nullptr));
  connections_.push_back(glib::connect_signal(action.get(), "activate", on_popup, this));
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action.get()));
  action_names_.push_back(bare);
  const char* accels[] = {"F10", nullptr};
  gtk_application_set_accels_for_action(application_, kPopupAction, accels);
}

GtkWidget* MenuBar::popup(GtkWindow* window) {
  // No popup without a window or a model; a window not yet realized has no GdkWindow and also gets
  // nullptr.
  if (window == nullptr || !model_) return nullptr;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return nullptr;
  // Only one popup is kept: the previous one is destroyed before the next is made.
  if (popup_) gtk_widget_destroy(popup_.get());
  popup_ = glib::GRef<GtkWidget>::retain(gtk_menu_new_from_model(G_MENU_MODEL(model_.get())));
  GtkMenu* menu = GTK_MENU(popup_.get());
  // Attached to the window, the menu finds the application's actions there.
  gtk_menu_attach_to_widget(menu, GTK_WIDGET(window), nullptr);
  // At the visible window's corner: the surface's own corner lies out in
  // the client-side shadow, which the window system shows as desktop.
  const Margins shadow = shadow_margins(window);
  // A 1×1 anchor inside the shadow: with margins of 24 on the left and 24 on top, the menu opens
  // at (24, 24) of the surface.
  const GdkRectangle corner{int(shadow.left), int(shadow.top), 1, 1};
  gtk_menu_popup_at_rect(menu, surface, &corner, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  return popup_.get();
}

void MenuBar::on_popup(GSimpleAction*, GVariant*, gpointer data) noexcept {
  auto& bar = *static_cast<MenuBar*>(data);
  (void)bar.popup(gtk_application_get_active_window(bar.application_));
}

MenuBar::~MenuBar() {
  // The popup and the menu bar are released before the actions they refer to are removed.
  if (popup_) gtk_widget_destroy(popup_.get());
  if (model_) gtk_application_set_menubar(application_, nullptr);
  // Disconnecting first means no late "activate" can reach an Action record while the bar is being
  // torn down.
  connections_.clear();
  const char* none[] = {nullptr};
  for (const auto& name : action_names_) {
    // An empty, null-terminated list removes the action's accelerators, including any F10 binding.
    gtk_application_set_accels_for_action(application_, ("app." + name).c_str(), none);
    g_action_map_remove_action(G_ACTION_MAP(application_), name.c_str());
  }
}

void MenuBar::on_activate(GSimpleAction*, GVariant*, gpointer data) noexcept {
  const auto& action = *static_cast<Action*>(data);
  const auto& callbacks = action.bar->callbacks_;
  // A missing callback leaves the activation ignored. Standard items never reach callbacks.item,
  // even if they have an id.
  if (action.role != StandardItem::None) {
    if (callbacks.standard) callbacks.standard(action.role);
  } else if (callbacks.item) {
    callbacks.item(action.id);
  }
}

}  // namespace kestrimo::shell::gtk
