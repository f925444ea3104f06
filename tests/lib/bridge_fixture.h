#pragma once
// The application's windows on the in-memory shell, as setup makes them,
// for tests of the command bridge: the main window with its main webview
// (the bridge on), a browser view in it and a second window, each with the
// bridge so that the policy, not the shell, is what stops them.

#include <memory>
#include <string>

#include "config/app_config.h"
#include "lib/app_options.h"
#include "shell/embedded.h"
#include "shell/memory/memory_shell.h"

namespace kestrimo::lib::testing {

inline const std::string kStartupPage = shell::embedded_url("index.html");
inline const std::string kProductPage = "http://127.0.0.1:49152/";

class Bridge {
 public:
  explicit Bridge(shell::Handlers handlers) {
    ok_ = app->install(app_options(config::app_config()), std::move(handlers)).has_value();
    const config::WindowDefinition& definition = config::app_config().windows[0];
    ok_ = ok_ && app->create_window(window_options(definition), webview_options(definition)).has_value();
    shell::WebviewOptions browser_view;
    browser_view.label = "browser-docs";
    browser_view.url = kProductPage;
    browser_view.bridge = true;
    ok_ = ok_ && app->window("main")->add_child_webview(browser_view, {10, 10}, {300, 200}).has_value();
    ok_ = ok_ && app->add_window("other", kProductPage).has_value();
    main_webview().set_current_url(kProductPage);
    main_window().calls.clear();
  }
  bool ready() const { return ok_; }

  shell::memory::MemoryWindow& main_window() { return *app->memory_window("main"); }
  shell::memory::MemoryWebview& main_webview() { return *app->memory_webview("main"); }

  // A call from the webview labelled `caller`, made by a document at `page`.
  std::shared_ptr<shell::memory::PageCall> call(const std::string& caller, const std::string& command,
                                                const std::string& arguments, const std::string& page) {
    return app->call(app->webview(caller), command, arguments, page);
  }
  // A call from the main webview showing the product page.
  std::shared_ptr<shell::memory::PageCall> call(const std::string& command, const std::string& arguments) {
    return call("main", command, arguments, kProductPage);
  }

  std::shared_ptr<shell::memory::MemoryApp> app = std::make_shared<shell::memory::MemoryApp>();

 private:
  bool ok_ = false;
};

// Handlers with only an invoke handler.
inline shell::Handlers invoke_only(std::function<void(shell::Invocation)> invoke) {
  shell::Handlers handlers;
  handlers.invoke = std::move(invoke);
  return handlers;
}

// "null" on success, or the rejection message, or "unsettled".
inline std::string outcome_text(const shell::memory::PageCall& call) {
  auto outcome = call.outcome();
  if (!outcome) return "unsettled";
  return *outcome ? **outcome : "rejected: " + outcome->error();
}

}  // namespace kestrimo::lib::testing
