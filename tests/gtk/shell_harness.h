#pragma once
// Running the GTK shell for real inside a test: the test's scenario runs on
// the main thread as the setup handler, with the event loop going, and can
// spin the loop while it waits for WebKit, the X server or other threads.
// Every page-load and run event is recorded in order.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "shell/gtk/gtk_window.h"
#include "shell/shell.h"

namespace kestrimo::gtk_test {

using namespace std::chrono_literals;

struct PageLoad {
  std::string label;
  shell::PageLoadEvent event;
  std::string url;
  friend bool operator==(const PageLoad&, const PageLoad&) = default;
};

using Scenario = std::function<void(const shell::AppHandle&)>;

class ShellRun {
 public:
  // Runs the shell with the fixed configuration and `arguments` after the
  // program name. The application quits through its Quit action once
  // `scenario` returns, unless the scenario has ended it already.
  Result<int> run(Scenario scenario, std::vector<std::string> arguments = {});
  // Like run, with a setup handler of the test's own (no automatic quit).
  Result<int> run_with_setup(std::function<Status(const shell::AppHandle&)> setup,
                             std::vector<std::string> arguments = {});

  bool exit_requested() const;
  std::vector<shell::RunEvent::Kind> run_event_kinds() const;

  std::vector<PageLoad> page_loads;
  std::vector<shell::RunEvent> run_events;
  // Called after each recorded run event, on the main thread.
  std::function<void(const shell::RunEvent&)> on_run_event;
};

// Spins the main context until `done` holds or `timeout` passes.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s);
// Spins the main context for `duration`.
void spin_for(std::chrono::milliseconds duration);

// The main window from the fixed configuration, created with `scripts`, once
// its start page has finished loading; fails the test and returns nullptr
// otherwise.
shell::gtk::GtkShellWindow* create_main_window(const shell::AppHandle& app, ShellRun& run,
                                               std::vector<shell::DocumentStartScript> scripts = {});

// Waits for the next finished load of `url` in the main webview, counting
// from `already_seen` recorded loads.
bool wait_for_load(ShellRun& run, const std::string& url, std::size_t already_seen);

// JSON.stringify of `expression` evaluated in the page's top frame, or
// "<error: …>".
std::string evaluate(WebKitWebView* view, const std::string& expression);

// The X window id of a realized GTK window.
unsigned long x_window_id(GtkWindow* window);
// Standard output of a shell command.
std::string command_output(const std::string& command);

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

}  // namespace kestrimo::gtk_test
