/*
 * Builds the application menu bar and routes its page-zoom choices. app_menu passes the shell's
 * standard bar through with_zoom_items, which puts the three kZoomItems and a separator at the
 * head of View. on_menu_event later maps a chosen item's id back to the same table through
 * zoom_script_for and runs that entry's script in the webview labelled main.
 */
#include "desktop_chrome/app_menu.h"

#include <algorithm>
#include <string>
#include <utility>

#include "config/app_config.h"

namespace kestrimo::desktop_chrome {
namespace {

constexpr std::string_view kViewTitle = "View";

// Copies the entry's id, label and shortcut into the item's owned strings; the entry's script
// stays in the table.
shell::MenuItem zoom_menu_item(const ZoomItem& zoom) {
  shell::MenuItem item;
  item.id = std::string(zoom.id);
  item.label = std::string(zoom.label);
  item.accelerator = std::string(zoom.accelerator);
  return item;
}

}  // namespace

shell::Menu with_zoom_items(shell::Menu menu) {
  // Matches by kind and exact title, so a plain item called View, or a submenu with another title,
  // is not chosen.
  auto view = std::ranges::find_if(menu.items, [](const shell::MenuItem& item) {
    return item.kind == shell::MenuItem::Kind::Submenu && item.label == kViewTitle;
  });
  if (view == menu.items.end()) {
    shell::MenuItem created;
    created.kind = shell::MenuItem::Kind::Submenu;
    created.label = std::string(kViewTitle);
    menu.items.push_back(std::move(created));
    view = std::prev(menu.items.end());
  }
  // Each goes in at the top: separator, reset, in, out, which leaves them
  // in the order out, in, reset, separator.
  auto& children = view->children;
  shell::MenuItem separator;
  separator.kind = shell::MenuItem::Kind::Separator;
  children.insert(children.begin(), std::move(separator));
  for (auto zoom = kZoomItems.rbegin(); zoom != kZoomItems.rend(); ++zoom) {
    children.insert(children.begin(), zoom_menu_item(*zoom));
  }
  return menu;
}

Result<shell::Menu> app_menu(const shell::AppHandle&) {
  return with_zoom_items(shell::default_menu(config::app_config().identity.product_name));
}

std::optional<std::string_view> zoom_script_for(std::string_view id) {
  // Searches only the three table entries, so the id of one of View's standard items yields
  // nullopt.
  auto zoom = std::ranges::find(kZoomItems, id, &ZoomItem::id);
  if (zoom == kZoomItems.end()) return std::nullopt;
  return zoom->script;
}

void on_menu_event(const shell::AppHandle& app, const shell::MenuEvent& event) {
  auto script = zoom_script_for(event.id);
  if (!script) return;
  shell::WebviewRef main = app->webview("main");
  if (!main) return;
  (void)main->evaluate_script(std::string(*script));
}

}  // namespace kestrimo::desktop_chrome
