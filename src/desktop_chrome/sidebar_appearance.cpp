#include "desktop_chrome/sidebar_appearance.h"

#include "desktop_chrome/gate.h"
#include "desktop_chrome/window_chrome.h"

namespace kestrimo::desktop_chrome {

Status desktop_set_sidebar_appearance(const shell::AppHandle& app,
                                      const shell::WebviewRef& webview, bool dark) {
  if (auto allowed = authorize(*webview); !allowed) return allowed;
  return app->post_to_main([app, webview, dark] {
    auto window = webview->window();
    if (!window) return;
    auto chrome = window_chrome(app, *window);
    if (!chrome) return;
    (*chrome)->set_appearance(dark ? chrome::Appearance::Dark : chrome::Appearance::Light);
  });
}

}  // namespace kestrimo::desktop_chrome
