#include "desktop_chrome/sidebar_appearance.h"

#include "desktop_chrome/gate.h"

namespace kestrimo::desktop_chrome {

Status desktop_set_sidebar_appearance(const shell::AppHandle& app,
                                      const shell::WebviewRef& webview, bool dark) {
  if (auto allowed = authorize(*webview); !allowed) return allowed;
  return app->post_to_main([webview, dark] {
    // The window switches its backdrop, its buttons and its menus at once.
    auto window = webview->window();
    if (window) (void)(*window)->set_theme(dark ? shell::Theme::Dark : shell::Theme::Light);
  });
}

}  // namespace kestrimo::desktop_chrome
