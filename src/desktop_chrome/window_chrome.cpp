/*
 * Keeps the chrome provider in the application's state and asks it for a window's chrome on
 * demand.
 */
#include "desktop_chrome/window_chrome.h"

#include <utility>

namespace kestrimo::desktop_chrome {

void register_chrome_provider(shell::App& app, std::shared_ptr<chrome::Provider> provider) {
  app.state().manage<chrome::Provider>(std::move(provider));
}

Result<std::shared_ptr<chrome::Window>> window_chrome(const shell::AppHandle& app,
                                                      const shell::WindowRef& window,
                                                      chrome::WindowButtons buttons) {
  auto* provider = app->state().try_get<chrome::Provider>();
  // No provider was registered before this call, so no window can get native chrome.
  if (provider == nullptr) return fail("the window has no native chrome");
  return provider->window_for(app, window, buttons);
}

}  // namespace kestrimo::desktop_chrome
