#pragma once
// The fixed configuration, as the window shell's options: the application's
// identity and embedded pages, and the main window with its webview.

#include "config/app_config.h"
#include "lib/command_line.h"
#include "shell/shell.h"

namespace kestrimo::lib {

// Identity, and the embedded assets (the startup page at "/index.html");
// automation only when the command line asked for it.
shell::AppOptions app_options(const config::AppConfig& config, const LaunchOptions& launch = {});

// Every window setting of the definition that the shell can carry, with the
// sidebar material behind the page and the window's own buttons. There is
// no position (the window manager places the window).
shell::WindowOptions window_options(const config::WindowDefinition& definition);

// The webview on the embedded start page, with the command bridge, a
// transparent background and the document-start scripts; the one an
// automation session drives when the command line allows automation.
shell::WebviewOptions webview_options(const config::WindowDefinition& definition,
                                      const LaunchOptions& launch = {});

// The window buttons the definition allows, named for screen readers in the
// application's language: close when closable, minimise when minimizable,
// maximise when resizable and maximizable.
shell::WindowButtons window_buttons(const config::WindowDefinition& definition);

}  // namespace kestrimo::lib
