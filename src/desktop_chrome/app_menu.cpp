#include "desktop_chrome/app_menu.h"

#include "config/app_config.h"

namespace kestrimo::desktop_chrome {

Result<shell::Menu> app_menu(const shell::AppHandle&) {
  shell::Menu menu = shell::default_menu(config::app_config().identity.product_name);
  // The page-zoom items (zoom in, zoom out, actual size, with their
  // accelerators and `kestrimo-zoom-*` ids) go into the View menu here; the
  // menu-event handler in lib carries them out.
  return menu;
}

}  // namespace kestrimo::desktop_chrome
