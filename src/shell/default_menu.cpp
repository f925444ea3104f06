/*
 * Builds the shell's default menu bar as a tree of MenuItem values: a product submenu with About
 * and Quit, then File, Edit, View, Window and an empty Help submenu. Three local helpers each fill
 * in one kind of item, and standard items carry a role, a label and an optional accelerator.
 */
#include <string>
#include <utility>

#include "shell/shell.h"

namespace kestrimo::shell {
namespace {

// The kind is not set here, so a standard item keeps MenuItem's default kind.
MenuItem standard(StandardItem role, std::string label, std::string accelerator = {}) {
  MenuItem item;
  item.standard = role;
  item.label = std::move(label);
  item.accelerator = std::move(accelerator);
  return item;
}

MenuItem separator() {
  MenuItem item;
  item.kind = MenuItem::Kind::Separator;
  return item;
}

MenuItem submenu(std::string label, std::vector<MenuItem> children) {
  MenuItem item;
  item.kind = MenuItem::Kind::Submenu;
  item.label = std::move(label);
  item.children = std::move(children);
  return item;
}

}  // namespace

// Only Quit and Toggle Full Screen carry accelerators; the product name labels the first submenu
// and appears in the About and Quit labels.
Menu default_menu(std::string_view product_name) {
  Menu menu;
  menu.items = {
      submenu(std::string(product_name),
              {standard(StandardItem::About, "About " + std::string(product_name)), separator(),
               standard(StandardItem::Quit, "Quit " + std::string(product_name), "CmdOrCtrl+Q")}),
      // The editing keys (Ctrl+C, Ctrl+Z, ...) and Ctrl+W stay with the page,
      // which handles them natively or on its own; application-wide
      // accelerators would take them before the page sees them.
      submenu("File", {standard(StandardItem::CloseWindow, "Close Window")}),
      submenu("Edit", {standard(StandardItem::Undo, "Undo"), standard(StandardItem::Redo, "Redo"),
                       separator(), standard(StandardItem::Cut, "Cut"),
                       standard(StandardItem::Copy, "Copy"), standard(StandardItem::Paste, "Paste"),
                       standard(StandardItem::SelectAll, "Select All")}),
      submenu("View", {standard(StandardItem::ToggleFullscreen, "Toggle Full Screen", "F11")}),
      submenu("Window", {standard(StandardItem::Minimize, "Minimize"),
                         standard(StandardItem::Maximize, "Zoom")}),
      submenu("Help", {}),
  };
  return menu;
}

}  // namespace kestrimo::shell
