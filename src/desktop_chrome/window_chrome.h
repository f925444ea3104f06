#pragma once
// The native window chrome of a shell window, found through the chrome
// provider that the application registered in its state at start-up.

#include <memory>

#include "chrome/chrome.h"
#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

// Registers `provider` as the application's chrome provider (the first one
// registered stays). Main thread, before any window chrome is asked for.
void register_chrome_provider(shell::App& app, std::shared_ptr<chrome::Provider> provider);

// Main thread. The chrome of `window` with the buttons `buttons` names on
// first use; fails when no provider is registered or the provider cannot
// give the window a chrome.
Result<std::shared_ptr<chrome::Window>> window_chrome(const shell::AppHandle& app,
                                                      const shell::WindowRef& window,
                                                      chrome::WindowButtons buttons = {});

}  // namespace kestrimo::desktop_chrome
