#pragma once
// The application menu bar that the shell installs while the application is
// built.

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

// The standard menu bar titled "KESTRIMO". Runs once, on the main thread,
// before any window exists.
Result<shell::Menu> app_menu(const shell::AppHandle& app);

}  // namespace kestrimo::desktop_chrome
