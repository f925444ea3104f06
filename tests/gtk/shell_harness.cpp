#include "shell_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "config/app_config.h"
#include "shell/gtk/glib_raii.h"
#include "shell/gtk/gtk_backend.h"

namespace kestrimo::gtk_test {

namespace {

std::vector<char*> make_argv(std::vector<std::string>& storage) {
  std::vector<char*> argv;
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

Result<int> ShellRun::run_with_setup(std::function<Status(const shell::AppHandle&)> setup,
                                     std::vector<std::string> arguments) {
  std::vector<std::string> storage{"kestrimo"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = make_argv(storage);
  shell::gtk::GtkBackend backend(static_cast<int>(storage.size()), argv.data());
  shell::Handlers handlers{
      .setup = std::move(setup),
      .page_load =
          [this](shell::Webview& webview, shell::PageLoadEvent event, const std::string& url) {
            page_loads.push_back({webview.label(), event, url});
          },
      .run_event =
          [this](const shell::AppHandle&, const shell::RunEvent& event) {
            run_events.push_back(event);
            if (on_run_event) on_run_event(event);
          },
  };
  return backend.run(config::app_config(), std::move(handlers));
}

Result<int> ShellRun::run(Scenario scenario, std::vector<std::string> arguments) {
  return run_with_setup(
      [this, scenario = std::move(scenario)](const shell::AppHandle& app) -> Status {
        scenario(app);
        if (!exit_requested()) {
          g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), "quit", nullptr);
        }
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

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

void spin_for(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  wait_until([&] { return std::chrono::steady_clock::now() >= end; }, duration + 1s);
}

bool wait_for_load(ShellRun& run, const std::string& url, std::size_t already_seen) {
  return wait_until([&] {
    for (std::size_t i = already_seen; i < run.page_loads.size(); ++i) {
      const auto& load = run.page_loads[i];
      if (load.label == "main" && load.event == shell::PageLoadEvent::Finished && load.url == url) {
        return true;
      }
    }
    return false;
  });
}

shell::gtk::GtkShellWindow* create_main_window(const shell::AppHandle& app, ShellRun& run,
                                               std::vector<shell::DocumentStartScript> scripts) {
  const std::size_t seen = run.page_loads.size();
  auto window = app->create_window(config::app_config().windows[0], std::move(scripts));
  if (!window) {
    ADD_FAILURE() << "create_window: " << window.error();
    return nullptr;
  }
  if (!wait_for_load(run, config::embedded_url("index.html"), seen)) {
    ADD_FAILURE() << "the start page did not finish loading";
    return nullptr;
  }
  return dynamic_cast<shell::gtk::GtkShellWindow*>(*window);
}

std::string evaluate(WebKitWebView* view, const std::string& expression) {
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  const std::string script = "JSON.stringify((() => (" + expression + "))())";
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto& outcome = *static_cast<Outcome*>(data);
        shell::gtk::GErrorSlot error;
        auto value = shell::gtk::GRef<JSCValue>::adopt(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
        if (!value) {
          outcome.text = "<error: " + error.message() + ">";
        } else if (jsc_value_is_undefined(value.get())) {
          outcome.text = "undefined";
        } else {
          outcome.text = shell::gtk::GCharPtr(jsc_value_to_string(value.get())).get();
        }
        outcome.done = true;
      },
      &outcome);
  if (!wait_until([&] { return outcome.done; }, 10s)) return "<error: evaluation timed out>";
  return outcome.text;
}

std::string command_output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

Rgb screen_pixel(int x, int y) {
  auto pixbuf = shell::gtk::GRef<GdkPixbuf>::adopt(
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1));
  if (!pixbuf) return {-1, -1, -1};
  const guchar* pixel = gdk_pixbuf_read_pixels(pixbuf.get());
  return Rgb{pixel[0], pixel[1], pixel[2]};
}

void window_origin(GtkWindow* window, int& x, int& y) {
  x = y = 0;
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window))) {
    gdk_window_get_origin(gdk_window, &x, &y);
  }
}

}  // namespace kestrimo::gtk_test
