/*
 * Runs the real GTK backend inside a test process and gives the tests helpers around it.
 * run_with_setup builds an argv, installs handlers that append every page-load and run event to
 * the ShellRun's vectors in arrival order, and blocks in the backend's run until the application
 * exits; run wraps a scenario so that exit is requested once it returns. The window and load
 * helpers note how many page loads were recorded before acting, then poll with wait_until for a
 * matching finished load past that index, so earlier loads of the same URL never count. The
 * remaining helpers reach the native GTK and WebKit objects and ask the X server what is actually
 * on screen.
 */
#include "shell_harness.h"

#include "shell/gtk/handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "embedded/startup_page.h"
#include "glib/glib_raii.h"
#include "shell/embedded.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/handles.h"

namespace kestrimo::gtk_test {

namespace {

// The pointers point into storage's strings, so storage must outlive the returned vector and must
// not be resized while it is in use. The trailing nullptr follows the C argv convention.
std::vector<char*> make_argv(std::vector<std::string>& storage) {
  std::vector<char*> argv;
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

shell::AppOptions test_app_options() {
  shell::AppOptions options;
  options.identifier = "com.norvale.kestrimo";
  options.product_name = "KESTRIMO";
  options.package_name = "kestrimo";
  options.embedded_asset = [](std::string_view path) -> std::optional<shell::EmbeddedAsset> {
    auto page = startup::find(path);
    if (!page) return std::nullopt;
    return shell::EmbeddedAsset{*page, "text/html; charset=utf-8"};
  };
  // The build's copy of the bridge's web-process extension (the test
  // program is not in the runnable layout the shell looks in by itself).
  options.web_extensions_dir = KESTRIMO_WEB_EXTENSIONS_DIR;
  return options;
}

shell::WindowOptions main_window_options() {
  shell::WindowOptions window;
  window.label = "main";
  window.title = "KESTRIMO";
  window.size = {1440, 900};
  window.min_size = {1024, 680};
  window.overlay_title_bar = true;
  window.title_hidden = true;
  window.transparent = true;
  return window;
}

shell::WebviewOptions main_webview_options(std::vector<shell::DocumentStartScript> scripts) {
  shell::WebviewOptions webview;
  webview.label = "main";
  webview.url = shell::embedded_url("index.html");
  webview.scripts = std::move(scripts);
  webview.bridge = true;
  webview.transparent = true;
  return webview;
}

Result<int> ShellRun::run_with_setup(std::function<Status(const shell::AppHandle&)> setup,
                                     std::vector<std::string> arguments) {
  // The program name comes first, so the test's arguments start at argv[1].
  std::vector<std::string> storage{"kestrimo"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = make_argv(storage);
  // argc counts only the strings, not the trailing nullptr that argv also holds.
  shell::gtk::GtkBackend backend(static_cast<int>(storage.size()), argv.data());
  // Without a menu from the test, the default menu is built.
  shell::Handlers handlers{
      .menu = menu ? menu
                   : [](const shell::AppHandle&) -> Result<shell::Menu> { return shell::default_menu("KESTRIMO"); },
      .menu_event = menu_event,
      .invoke = invoke,
      .setup = std::move(setup),
      .page_load =
          [this](shell::Webview& webview, shell::PageLoadEvent event, const std::string& url) {
            // Recorded in arrival order; wait_for_load and the tests index into this vector.
            page_loads.push_back({webview.label(), event, url});
          },
      .run_event =
          [this](const shell::AppHandle&, const shell::RunEvent& event) {
            // Stored before the callback runs, so on_run_event already sees the event in
            // run_events and exit_requested reflects it.
            run_events.push_back(event);
            if (on_run_event) on_run_event(event);
          },
  };
  return backend.run(test_app_options(), std::move(handlers));
}

Result<int> ShellRun::run(Scenario scenario, std::vector<std::string> arguments) {
  return run_with_setup(
      [this, scenario = std::move(scenario)](const shell::AppHandle& app) -> Status {
        scenario(app);
        // Skipped when an ExitRequested run event has already been recorded, so exit is not
        // requested twice.
        if (!exit_requested()) app->request_exit();
        return ok();
      },
      std::move(arguments));
}

bool ShellRun::exit_requested() const {
  return std::ranges::any_of(run_events, [](const shell::RunEvent& event) {
    return event.kind == shell::RunEvent::Kind::ExitRequested;
  });
}

std::vector<shell::RunEvent::Kind> ShellRun::run_event_kinds() const {
  std::vector<shell::RunEvent::Kind> kinds;
  for (const auto& event : run_events) kinds.push_back(event.kind);
  return kinds;
}

// Only records from index already_seen onward are checked, and label, Finished and the exact URL
// must all match. For example, with already_seen 2 after the start page's Started and Finished,
// only the new navigation's records can match.
bool wait_for_load(ShellRun& run, const std::string& url, std::size_t already_seen, const std::string& label) {
  return wait_until([&] {
    for (std::size_t i = already_seen; i < run.page_loads.size(); ++i) {
      const auto& load = run.page_loads[i];
      if (load.label == label && load.event == shell::PageLoadEvent::Finished && load.url == url) return true;
    }
    return false;
  });
}

bool load(ShellRun& run, const shell::WebviewRef& webview, const std::string& url) {
  // Counted before navigating, so an earlier finished load of the same URL, at an index below
  // seen, is ignored.
  const std::size_t seen = run.page_loads.size();
  if (auto navigated = webview->navigate(url); !navigated) {
    ADD_FAILURE() << "navigate: " << navigated.error();
    return false;
  }
  return wait_for_load(run, url, seen, webview->label());
}

shell::WindowRef create_window(const shell::AppHandle& app, ShellRun& run, shell::WindowOptions window,
                               shell::WebviewOptions webview) {
  const std::size_t seen = run.page_loads.size();
  const std::string url = webview.url;
  // A webview with an empty label is matched under its window's label.
  const std::string label = webview.label.empty() ? window.label : webview.label;
  auto created = app->create_window(std::move(window), std::move(webview));
  if (!created) {
    ADD_FAILURE() << "create_window: " << created.error();
    return nullptr;
  }
  if (!wait_for_load(run, url, seen, label)) {
    ADD_FAILURE() << "the first page did not finish loading";
    return nullptr;
  }
  return *created;
}

shell::WindowRef create_main_window(const shell::AppHandle& app, ShellRun& run,
                                    std::vector<shell::DocumentStartScript> scripts) {
  return create_window(app, run, main_window_options(), main_webview_options(std::move(scripts)));
}

std::string evaluate(const shell::WebviewRef& webview, const std::string& expression) {
  struct Outcome {
    bool done = false;
    std::string text;
  };
  // Shared with the callback, so a result that arrives after the timeout still writes into a live
  // object.
  auto outcome = std::make_shared<Outcome>();
  // Wrapping the text in an arrow function evaluates it as one parenthesised expression, so "a, b"
  // yields b.
  webview->evaluate_script_with_result("(() => (" + expression + "))()", [outcome](Result<std::string> result) {
    outcome->text = result ? *result : "<error: " + result.error() + ">";
    outcome->done = true;
  });
  // If the time runs out, an error text is returned in the same "<error: …>" form that a failed
  // evaluation gives.
  if (!wait_until([&] { return outcome->done; }, 20s)) return "<error: evaluation timed out>";
  return outcome->text;
}

GtkWindow* native_window(const shell::WindowRef& window) {
  // A null window yields null instead of dereferencing it.
  shell::gtk::WindowCore* core = window ? shell::gtk::window_core(*window) : nullptr;
  return core != nullptr ? core->native() : nullptr;
}

WebKitWebView* native_view(const shell::WindowRef& window, const std::string& label) {
  // From the window's own list: a hidden window keeps its main webview in
  // an off-screen window of its own until it is first shown.
  shell::gtk::WindowCore* core = window ? shell::gtk::window_core(*window) : nullptr;
  if (core == nullptr) return nullptr;
  // Searched by label among the webviews the window itself holds.
  for (shell::gtk::WebviewCore* webview : core->webviews()) {
    if (webview->label() == label) return webview->view();
  }
  return nullptr;
}

std::string command_output(const std::string& command) {
  std::string output;
  // popen runs the command through the shell. The output is empty when the pipe cannot be opened.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string xwininfo(GtkWindow* window) {
  return command_output("xwininfo -id " + std::to_string(x_window_id(window)));
}

// A plain substring search in the xwininfo text.
bool x_viewable(GtkWindow* window) { return xwininfo(window).find("Map State: IsViewable") != std::string::npos; }

bool show_and_wait(const shell::WindowRef& window) {
  if (!window->show()) return false;
  // Mapped for the X server, not just for GTK: with a window manager the map
  // request goes through it first.
  GtkWindow* native = native_window(window);
  return wait_until([&] {
    // Each poll first spins the loop for 20 ms so that GTK can process the map and configure
    // events.
    spin_for(20ms);
    return x_viewable(native);
  });
}

Rgb screen_pixel(int x, int y) {
  // Copies a 1 x 1 area of the root window. adopt takes ownership of the returned pixbuf.
  auto pixbuf = glib::GRef<GdkPixbuf>::adopt(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1));
  // -1 never equals a real colour channel, so wait_for_pixel keeps polling when a capture fails.
  if (!pixbuf) return {-1, -1, -1};
  const guchar* pixel = gdk_pixbuf_read_pixels(pixbuf.get());
  // The first three bytes of the pixel are taken as red, green and blue.
  return Rgb{pixel[0], pixel[1], pixel[2]};
}

void window_origin(GtkWindow* window, int& x, int& y) {
  // Both stay 0 when the widget has no GdkWindow yet, for example when it is not realized.
  x = y = 0;
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_get_origin(gdk_window, &x, &y);
}

bool wait_for_pixel(GtkWindow* window, int x, int y, Rgb expected) {
  Rgb seen;
  const bool found = wait_until([&] {
    int left, top;
    // The origin is read again on every poll, so a window that is still being placed is sampled at
    // its current position.
    window_origin(window, left, top);
    seen = screen_pixel(left + x, top + y);
    return seen == expected;
  }, 20s);
  if (!found) {
    // Reports the last colour sampled next to the expected one.
    ADD_FAILURE() << "at " << x << "," << y << " the screen shows " << seen.red << "," << seen.green << ","
                  << seen.blue << ", not " << expected.red << "," << expected.green << "," << expected.blue;
  }
  return found;
}

}  // namespace kestrimo::gtk_test
