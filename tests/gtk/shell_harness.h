#pragma once
// Running the GTK shell for real inside a test: the test's scenario runs on
// the main thread as the setup handler, with the event loop going, and can
// spin the loop while it waits for WebKit, the X server or other threads.
// Every page-load and run event is recorded in order. The application is the
// test's own: KESTRIMO's identifier and startup page, the default menu, and
// whatever invoke and menu handlers the test gives.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "main_loop.h"
#include "shell/shell.h"

namespace kestrimo::gtk_test {

using namespace std::chrono_literals;

inline const std::string kStartPage = "kestrimo-app://kestrimo.invalid/index.html";

struct PageLoad {
  std::string label;
  shell::PageLoadEvent event;
  std::string url;
  friend bool operator==(const PageLoad&, const PageLoad&) = default;
};

using Scenario = std::function<void(const shell::AppHandle&)>;

class ShellRun {
 public:
  // Runs the shell with `arguments` after the program name. The application
  // is asked to exit once `scenario` returns, unless it is exiting already.
  Result<int> run(Scenario scenario, std::vector<std::string> arguments = {});
  // Like run, with a setup handler of the test's own (no automatic exit).
  Result<int> run_with_setup(std::function<Status(const shell::AppHandle&)> setup,
                             std::vector<std::string> arguments = {});

  bool exit_requested() const;
  std::vector<shell::RunEvent::Kind> run_event_kinds() const;

  // What the test gives the shell; the defaults are the default menu and no
  // command handler.
  std::function<Result<shell::Menu>(const shell::AppHandle&)> menu;
  std::function<void(const shell::AppHandle&, const shell::MenuEvent&)> menu_event;
  std::function<void(shell::Invocation)> invoke;

  std::vector<PageLoad> page_loads;
  std::vector<shell::RunEvent> run_events;
  // Called after each recorded run event, on the main thread.
  std::function<void(const shell::RunEvent&)> on_run_event;
};

// The application options of the tests.
shell::AppOptions test_app_options();

// KESTRIMO's main window: 1440 x 900, at least 1024 x 680, transparent, with
// an overlay title bar and a hidden title; labelled "main".
shell::WindowOptions main_window_options();
// Its webview: the startup page, transparent, with the bridge.
shell::WebviewOptions main_webview_options(std::vector<shell::DocumentStartScript> scripts = {});


// A window from `window` and `webview` options, once its first page has
// finished loading; fails the test and returns nullptr otherwise.
shell::WindowRef create_window(const shell::AppHandle& app, ShellRun& run, shell::WindowOptions window,
                               shell::WebviewOptions webview);
// The main window, on the startup page, with `scripts`.
shell::WindowRef create_main_window(const shell::AppHandle& app, ShellRun& run,
                                    std::vector<shell::DocumentStartScript> scripts = {});

// Waits for the next finished load of `url` in the webview `label`, counting
// from `already_seen` recorded loads.
bool wait_for_load(ShellRun& run, const std::string& url, std::size_t already_seen,
                   const std::string& label = "main");
// Navigates `webview` and waits for the load to finish.
bool load(ShellRun& run, const shell::WebviewRef& webview, const std::string& url);

// JSON.stringify of `expression` evaluated in the webview's top frame (through
// the shell), or "<error: …>".
std::string evaluate(const shell::WebviewRef& webview, const std::string& expression);

// The toolkit objects behind a window and its webviews.
GtkWindow* native_window(const shell::WindowRef& window);
WebKitWebView* native_view(const shell::WindowRef& window, const std::string& label);

// The X window id of a realized GTK window.
unsigned long x_window_id(GtkWindow* window);
// Standard output of a shell command.
std::string command_output(const std::string& command);
// What xwininfo says about the window.
std::string xwininfo(GtkWindow* window);
// Shows the window and waits until the X server has it on screen.
bool show_and_wait(const shell::WindowRef& window);
// Whether the X server has the window mapped and viewable.
bool x_viewable(GtkWindow* window);

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// What the X server shows at a point of the screen.
Rgb screen_pixel(int x, int y);
// Top-left corner of `window`'s content on the screen.
void window_origin(GtkWindow* window, int& x, int& y);
// Waits until the screen shows `expected` at (x, y) of the window's content.
bool wait_for_pixel(GtkWindow* window, int x, int y, Rgb expected);

}  // namespace kestrimo::gtk_test
