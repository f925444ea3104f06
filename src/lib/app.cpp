#include "lib/app.h"

#include <algorithm>
#include <cstdio>

#include "config/app_config.h"
#include "core/url/url.h"
#include "desktop_chrome/product_url.h"
#include "desktop_chrome/window_mode.h"
#include "lib/page_scripts.h"
#include "lib/reveal_main_window.h"
#include "managed_runtime/runtime.h"

namespace kestrimo::lib {

namespace {

constexpr std::string_view kMainLabel = "main";

const config::WindowDefinition* find_window(const config::AppConfig& config,
                                            std::string_view label) {
  auto it = std::ranges::find(config.windows, label, &config::WindowDefinition::label);
  return it == config.windows.end() ? nullptr : &*it;
}

bool is_completion_url(const std::string& opened) {
  auto parsed = url::parse(opened);
  return parsed && parsed->href() == kAuthorizationCompletionUrl;
}

// Un-minimizes, shows and focuses the main window; every step's failure is
// ignored, and nothing happens before the window exists.
void bring_main_window_forward(shell::App& app) {
  shell::Webview* webview = app.webview(kMainLabel);
  if (webview == nullptr) return;
  (void)webview->window().unminimize();
  reveal_main_window(*webview);
  (void)webview->window().focus();
}

}  // namespace

Status setup(const shell::AppHandle& app) {
  const auto* definition = find_window(config::app_config(), kMainLabel);
  if (definition == nullptr) return fail("main window configuration is required");
  auto window = app->create_window(*definition, document_start_scripts());
  if (!window) return fail(window.error());
  // Without the material the page still works; it just has nothing behind it.
  (void)(*window)->add_sidebar_material();
  managed_runtime::start(app);
  return ok();
}

void on_page_load(shell::Webview& webview, shell::PageLoadEvent event,
                  const std::string& url) {
  if (webview.label() != kMainLabel || event != shell::PageLoadEvent::Finished ||
      !desktop_chrome::is_product_url(url)) {
    return;
  }
  for (std::string_view script : product_page_scripts()) {
    (void)webview.evaluate_script(std::string(script));
  }
  desktop_chrome::refresh(webview);
}

void on_run_event(const shell::AppHandle& app, const shell::RunEvent& event) {
  using Kind = shell::RunEvent::Kind;
  switch (event.kind) {
    case Kind::OpenedUrls:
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

shell::Handlers handlers() {
  return shell::Handlers{
      .setup = setup,
      .page_load = on_page_load,
      .run_event = on_run_event,
  };
}

int run(shell::Backend& backend) {
  auto status = backend.run(config::app_config(), handlers());
  if (!status) {
    std::fprintf(stderr, "error while building KESTRIMO desktop client: %s\n",
                 status.error().c_str());
    return 1;
  }
  return *status;
}

}  // namespace kestrimo::lib
