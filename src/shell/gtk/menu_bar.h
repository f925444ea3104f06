#pragma once
// The application's menu as a GMenu menu bar on the GtkApplication, with one
// application action per item ("app.<name>") and the items' accelerators
// bound to them. Items with an id report themselves; standard items are
// handed back by role for the shell to carry out.
//
// The windows do not show the bar (the page fills the window); where the
// desktop shows an application's menu itself, it finds the model on the
// application, and F10 opens the same menu as a popup at the top-left corner
// of the active window. Main thread only; the bar, its actions and
// accelerators go with this object.

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glib/glib_raii.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class MenuBar {
 public:
  struct Callbacks {
    std::function<void(const std::string& id)> item;
    std::function<void(StandardItem role)> standard;
  };

  // Fails when an accelerator cannot be read, when two items share an id, or
  // when an item has neither an id nor a standard role.
  static Result<std::unique_ptr<MenuBar>> install(GtkApplication* application, const Menu& menu,
                                                  Callbacks callbacks);
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;
  ~MenuBar();

  // The action name ("app.…") an item's id is bound to.
  static std::string action_for_id(const std::string& id);
  // The action bound to F10 that opens the menu as a popup.
  static constexpr const char* kPopupAction = "app.kestrimo-menu-popup";

  // Opens the menu as a popup at the top-left of `window`'s content, the way
  // F10 does. Returns the popup (owned by this object until the next one).
  GtkWidget* popup(GtkWindow* window);

 private:
  struct Action {
    MenuBar* bar;
    std::string id;
    StandardItem role = StandardItem::None;
  };
  class Builder;

  struct Key {};

 public:
  MenuBar(Key, GtkApplication* application, Callbacks callbacks);

 private:
  static void on_activate(GSimpleAction*, GVariant*, gpointer action) noexcept;
  static void on_popup(GSimpleAction*, GVariant*, gpointer bar) noexcept;
  void add_popup_action();

  GtkApplication* application_;
  Callbacks callbacks_;
  glib::GRef<GMenu> model_;
  glib::GRef<GtkWidget> popup_;  // the last popup opened
  std::deque<Action> actions_;  // stable addresses: the signal handlers point at them
  std::vector<std::string> action_names_;
  std::vector<glib::SignalConnection> connections_;
};

}  // namespace kestrimo::shell::gtk
