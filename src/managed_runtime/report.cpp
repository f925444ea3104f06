#include "managed_runtime/report.h"

#include <memory>
#include <utility>

#include "core/json/writer.h"
#include "managed_runtime/reveal_main_window.h"

namespace kestrimo::managed_runtime {
namespace {

constexpr std::string_view kMainWebviewLabel = "main";

std::string navigation_failure_text(std::string_view error) {
  return "无法打开本地 Agent 页面：" + std::string(error);
}

// Shows the main window once its page has drawn its first frame, or when
// the time is up, whichever comes first; once, and not at all if the
// application began to exit meanwhile. Main thread.
void reveal_when_painted(const shell::AppHandle& app, const shell::WebviewRef& webview, std::stop_token cancelled) {
  struct Pending {
    bool done = false;
    shell::Subscription limit;
  };
  auto pending = std::make_shared<Pending>();
  // Weakly: the webview keeps the callback below until the page draws, and
  // a handle on itself in there would keep it for ever.
  auto reveal = [weak = std::weak_ptr<shell::Webview>(webview), cancelled](Pending& state) {
    if (std::exchange(state.done, true) || cancelled.stop_requested()) return;
    if (shell::WebviewRef webview = weak.lock()) reveal_main_window(*webview);
  };
  auto limit = app->add_timer(kRevealWithoutPaintAfter, [pending, reveal] {
    reveal(*pending);
    return false;
  });
  if (limit) pending->limit = std::move(*limit);
  webview->when_painted([pending, reveal](const Status&) {
    reveal(*pending);
    pending->limit.reset();
  });
  // No timer to bound the wait (the loop is ending): no wait at all.
  if (!limit) reveal(*pending);
}

}  // namespace

std::string failure_script(std::string_view text) {
  return "window.kestrimoStartupFailed?.(" + json::quote(text) + ");";
}

void reveal_runtime(const shell::AppHandle& app, url::Url address, std::stop_token cancelled) {
  (void)app->post_to_main([app, address = std::move(address), cancelled] {
    if (cancelled.stop_requested()) return;
    shell::WebviewRef webview = app->webview(kMainWebviewLabel);
    if (!webview) return;
    if (auto navigated = webview->navigate(address.href()); !navigated) {
      // The startup page is still loaded; tell the user there.
      (void)webview->evaluate_script(failure_script(navigation_failure_text(navigated.error())));
    }
    reveal_when_painted(app, webview, cancelled);
  });
}

void show_startup_failure(const shell::AppHandle& app, std::string_view text, std::stop_token cancelled) {
  (void)app->post_to_main([app, script = failure_script(text), cancelled] {
    if (cancelled.stop_requested()) return;
    shell::WebviewRef webview = app->webview(kMainWebviewLabel);
    if (!webview) return;
    // Evaluated once: if the page has not defined its hook yet, the text is
    // not shown, and the window is revealed all the same.
    (void)webview->evaluate_script(script);
    reveal_when_painted(app, webview, cancelled);
  });
}

}  // namespace kestrimo::managed_runtime
