/*
 * Wires the application to the shell through one set of callbacks that share a weak application
 * slot: the menu and setup callbacks fill the slot and the invoke handler reads it. Setup creates
 * the main window from the configuration and starts the managed runtime. Finished product-page
 * loads in the main webview get the product scripts, opened completion links bring the main window
 * forward, and exit events stop the runtime. `run` passes options and handlers to the backend and
 * turns a build failure into exit status 1.
 */
#include "lib/app.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "config/app_config.h"
#include "core/url/url.h"
#include "desktop_chrome/app_menu.h"
#include "desktop_chrome/product_url.h"
#include "desktop_chrome/traffic_light_sync.h"
#include "desktop_chrome/window_mode.h"
#include "lib/app_options.h"
#include "lib/command_policy.h"
#include "lib/commands.h"
#include "lib/page_scripts.h"
#include "managed_runtime/reveal_main_window.h"
#include "managed_runtime/runtime.h"

namespace kestrimo::lib {

namespace {

constexpr std::string_view kMainLabel = "main";

const config::WindowDefinition* find_window(const config::AppConfig& config, std::string_view label) {
  auto it = std::ranges::find(config.windows, label, &config::WindowDefinition::label);
  return it == config.windows.end() ? nullptr : &*it;
}

bool is_completion_url(const std::string& opened) {
  // The opened text is parsed and re-serialized before the comparison, so it matches when its
  // serialized form equals the constant exactly; text that fails to parse never matches.
  auto parsed = url::parse(opened);
  return parsed && parsed->href() == kAuthorizationCompletionUrl;
}

// Un-minimizes, shows and focuses the main window; every step's failure is
// ignored, and nothing happens before the window exists.
void bring_main_window_forward(shell::App& app) {
  shell::WebviewRef webview = app.webview(kMainLabel);
  if (!webview) return;
  auto window = webview->window();
  // Unminimize comes first, then the reveal, and focus is requested only after the window has been
  // shown.
  if (window) (void)(*window)->unminimize();
  managed_runtime::reveal_main_window(*webview);
  if (window) (void)(*window)->focus();
}

}  // namespace

Status setup(const shell::AppHandle& app, const LaunchOptions& launch) {
  const auto* definition = find_window(config::app_config(), kMainLabel);
  if (definition == nullptr) return fail("main window configuration is required");
  auto window = app->create_window(window_options(*definition), webview_options(*definition, launch));
  if (!window) return fail(window.error());
  // The buttons are placed only once the window exists, and the runtime starts after that; a
  // failed window creation returns before either step.
  desktop_chrome::install_initial_traffic_lights(app, *window);
  managed_runtime::start(app, launch.ready_deadline);
  return ok();
}

void on_page_load(shell::Webview& webview, shell::PageLoadEvent event, const std::string& url) {
  if (webview.label() != kMainLabel || event != shell::PageLoadEvent::Finished ||
      !desktop_chrome::is_product_url(std::string_view(url))) {
    return;
  }
  for (std::string_view script : product_page_scripts()) {
    (void)webview.evaluate_script(std::string(script));
  }
  desktop_chrome::refresh(webview);
}

void on_menu_event(const shell::AppHandle& app, const shell::MenuEvent& event) {
  desktop_chrome::on_menu_event(app, event);
}

std::function<void(shell::Invocation)> invoke_handler(std::shared_ptr<std::weak_ptr<shell::App>> application) {
  auto guarded = command_policy::guard([application](shell::Invocation allowed) {
    shell::AppHandle app = application->lock();
    // Once the shell is gone the weak handle locks to empty, and the call is rejected with the
    // loop-ended message instead of being dispatched.
    if (!app) return allowed.answer.reject(std::string(shell::kLoopEnded));
    // `dispatch` returns false when the command table has no entry for the command, and that call
    // is rejected as unknown.
    if (!dispatch(app, allowed)) allowed.answer.reject(command_policy::unknown_command_message(allowed.command));
  });
  return [guarded = std::move(guarded)](shell::Invocation invocation) {
    // Nothing may leave through the shell's callback; a failure that somehow
    // throws still answers the page.
    const shell::Answer answer = invocation.answer;
    // The answer is kept in its own variable before `invocation` is moved into the guard, so the
    // catch block can still reject through it.
    try {
      guarded(std::move(invocation));
    } catch (const std::exception& error) {
      answer.reject(error.what());
    }
  };
}

void on_run_event(const shell::AppHandle& app, const shell::RunEvent& event) {
  using Kind = shell::RunEvent::Kind;
  switch (event.kind) {
    case Kind::OpenedUrls:
      // One completion link among several opened URLs is enough to bring the window forward.
      if (std::ranges::any_of(event.urls, is_completion_url)) bring_main_window_forward(*app);
      break;
    case Kind::ExitRequested:
    case Kind::Exit:
      managed_runtime::stop(app);
      break;
    case Kind::Other:
      break;
  }
}

shell::Handlers handlers(const LaunchOptions& launch) {
  // Bridge calls reach the invoke handler without the application handle;
  // it is learnt when the menu is built, before any page exists. Held weakly:
  // the shell owns these handlers, and they must not keep it alive.
  auto application = std::make_shared<std::weak_ptr<shell::App>>();
  return shell::Handlers{
      .menu =
          [application](const shell::AppHandle& app) {
            *application = app;
            return desktop_chrome::app_menu(app);
          },
      .menu_event = on_menu_event,
      .invoke = invoke_handler(application),
      .setup =
          [application, launch](const shell::AppHandle& app) {
            *application = app;
            return setup(app, launch);
          },
      .page_load = on_page_load,
      .run_event = on_run_event,
  };
}

int run(shell::Backend& backend, const LaunchOptions& launch) {
  auto status = backend.run(app_options(config::app_config(), launch), handlers(launch));
  if (!status) {
    std::fprintf(stderr, "error while building KESTRIMO desktop client: %s\n", status.error().c_str());
    return 1;
  }
  return *status;
}

}  // namespace kestrimo::lib
