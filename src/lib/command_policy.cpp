/*
 * Decides whether a page's call may run, from the labels of the calling window and webview, the
 * calling document's URL and the configuration's grants for the window labelled main. check
 * applies the tests in order and returns the first refusal. guard wraps a handler so that refused
 * calls are rejected with that text and only the others reach the handler.
 */
#include "lib/command_policy.h"

#include <algorithm>

#include "config/app_config.h"
#include "core/url/url.h"
#include "lib/commands.h"

namespace kestrimo::lib::command_policy {
namespace {

constexpr std::string_view kMainLabel = "main";

// The main webview of the window `main`, by the labels the shell reports:
// labels are unique across the application, so a child webview can never
// pass for it.
bool is_main_webview_of_main_window(const shell::Invocation& invocation) {
  // A call whose webview or window is already gone is refused before any label is read.
  if (!invocation.webview || !invocation.window) return false;
  if (invocation.window->label() != kMainLabel || invocation.webview->label() != kMainLabel) {
    return false;
  }
  // Besides both labels being "main", the window's own main webview must carry the caller's label.
  const shell::WebviewRef main = invocation.window->main_webview();
  return main && main->label() == invocation.webview->label();
}

}  // namespace

std::string not_allowed_message(std::string_view command) {
  return "command `" + std::string(command) + "` is not allowed on this page";
}

std::string unknown_command_message(std::string_view command) {
  return "unknown command `" + std::string(command) + "`";
}

std::optional<std::string> permission_for(std::string_view command) {
  if (command == shell::builtin::kStartDragging) return std::string(config::kStartDraggingPermission);
  if (command == shell::builtin::kSetZoom) return std::string(config::kSetZoomPermission);
  if (!is_table_command(command)) return std::nullopt;
  // Example: "desktop_open_external" becomes "allow-desktop-open-external". The two built-ins are
  // matched first because they are not table commands.
  std::string permission = "allow-" + std::string(command);
  std::ranges::replace(permission, '_', '-');
  return permission;
}

Status check(const shell::Invocation& invocation) {
  const std::string& command = invocation.command;
  if (!is_main_webview_of_main_window(invocation)) return fail(not_allowed_message(command));
  // A page sends many calls, all judged on its one URL.
  thread_local url::ParseMemo page_urls;
  // A URL that does not parse counts as uncovered and gets the same not-allowed refusal as a wrong
  // webview.
  const auto& page = page_urls.parse(invocation.page_url);
  if (!page || !config::is_covered(config::app_config(), kMainLabel, *page)) {
    return fail(not_allowed_message(command));
  }
  auto permission = permission_for(command);
  // This is reached only after the page passed both earlier tests, so only such a page can tell an
  // unknown name from a forbidden one.
  if (!permission) return fail(unknown_command_message(command));
  if (!config::is_permitted(config::app_config(), kMainLabel, *page, *permission)) {
    return fail(not_allowed_message(command));
  }
  return ok();
}

std::function<void(shell::Invocation)> guard(std::function<void(shell::Invocation)> handler) {
  return [handler = std::move(handler)](shell::Invocation invocation) {
    // The refusal answers the call here, so the wrapped handler never sees it and never has to
    // answer it.
    if (auto allowed = check(invocation); !allowed) {
      invocation.answer.reject(allowed.error());
      return;
    }
    handler(std::move(invocation));
  };
}

}  // namespace kestrimo::lib::command_policy
