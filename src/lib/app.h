#pragma once
// The spine of KESTRIMO: builds the application on a window shell from the
// fixed configuration, wires its handlers, and runs the event loop.

#include <functional>
#include <memory>

#include "lib/command_line.h"
#include "shell/shell.h"

namespace kestrimo::lib {

// The sign-in completion link that brings KESTRIMO forward, compared with the
// serialized form of each opened URL.
inline constexpr std::string_view kAuthorizationCompletionUrl = "kestrimo://auth/feishu/complete";

// Runs KESTRIMO on `backend` until the application ends; returns the process
// exit status. A failure to build the application is reported on standard error
// as "error while building KESTRIMO desktop client: …". `launch` holds the
// command line's switches.
int run(shell::Backend& backend, const LaunchOptions& launch = {});

// The handlers `run` gives the shell; exposed for tests. Menu: the
// application menu. Menu events: the menu's own items. Invoke: the command
// policy, then the command table. Setup, page load and run events below.
shell::Handlers handlers(const LaunchOptions& launch = {});

// Setup handler: runs once when the event loop is ready. Creates the hidden
// main window on the startup page with its document-start scripts, the
// sidebar material behind it and its own window buttons, places the buttons
// at their start-up place and starts the managed runtime.
Status setup(const shell::AppHandle& app, const LaunchOptions& launch = {});

// Page-load handler: after a finished load of a product page in the main
// webview, evaluates the product-page scripts and reports the window mode.
void on_page_load(shell::Webview& webview, shell::PageLoadEvent event, const std::string& url);

// Menu-event handler: ids the application menu does not know are ignored.
void on_menu_event(const shell::AppHandle& app, const shell::MenuEvent& event);

// Invoke handler, for the application that `application` learns: every
// bridge call passes the command policy first; what passes goes to the
// command table; every call is answered exactly once.
std::function<void(shell::Invocation)> invoke_handler(std::shared_ptr<std::weak_ptr<shell::App>> application);

// Run-event handler: the completion link reveals and focuses the window; the
// exit request and the exit stop the runtime.
void on_run_event(const shell::AppHandle& app, const shell::RunEvent& event);

}  // namespace kestrimo::lib
