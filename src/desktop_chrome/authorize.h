#pragma once
// Stand-in until the command gate lands with the application wiring.

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

Status authorize(const shell::Webview& webview);

}  // namespace kestrimo::desktop_chrome
