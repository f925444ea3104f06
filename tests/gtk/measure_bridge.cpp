// `gtk_shell_tests --measure-bridge`: the command bridge's round trip from
// page to native handler and back, against a bare script message with reply
// registered in the page's own world (the floor any bridge stands on), in
// the same page. Prints the median time per call of each, over batches.
#include "measure_bridge.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {

namespace {

constexpr int kCallsPerBatch = 200;
constexpr int kBatches = 41;

// Turns the main loop, blocking between events (the test harness's waits
// nap between turns, which would be measured too), until `done` holds.
bool run_until(const std::function<bool()>& done) {
  const guint wake = g_timeout_add(50, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(wake);
  return done();
}

// Average milliseconds per call of `call` (a function of no arguments that
// returns a promise), over one batch, measured in the page.
double batch(const shell::WebviewRef& webview, const std::string& call) {
  const std::string started = evaluate(
      webview, "(window.__batch = undefined, (async () => { const call = " + call +
                   "; const start = performance.now(); for (let i = 0; i < " + std::to_string(kCallsPerBatch) +
                   "; i++) { await call().catch(() => {}); } window.__batch = (performance.now() - start) / " +
                   std::to_string(kCallsPerBatch) + "; })(), 1)");
  if (started != "1") return -1;
  // The page reports the batch's end through the bridge's own evaluation.
  std::optional<std::string> result;
  const std::string poll = "window.__batch ?? -1";
  while (true) {
    result.reset();
    webview->evaluate_script_with_result(poll, [&](Result<std::string> value) { result = value.value_or("-1"); });
    if (!run_until([&] { return result.has_value(); })) return -1;
    if (*result != "-1") return std::stod(*result);
    run_until([start = std::chrono::steady_clock::now()] { return std::chrono::steady_clock::now() - start > 50ms; });
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int measure_bridge() {
  ensure_display_session();
  ShellRun shell;
  shell.invoke = [](shell::Invocation call) { call.answer.reject("echo " + call.arguments_json); };
  std::vector<double> bridge, bare;
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    if (window == nullptr) return;
    // The floor: a handler with reply in the page's world, answering each
    // message with an error message as the bridge's test handler does.
    WebKitWebView* view = native_view(window, "main");
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    g_signal_connect(content, "script-message-with-reply-received::bareEcho",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer) -> gboolean {
                       gchar* text = jsc_value_to_string(message);
                       const std::string answer = std::string("echo ") + text;
                       g_free(text);
                       webkit_script_message_reply_return_error_message(reply, answer.c_str());
                       return TRUE;
                     }),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bareEcho", nullptr);
    auto webview = window->main_webview();
    for (int i = 0; i < kBatches; ++i) {
      bridge.push_back(batch(webview, "() => __kestrimoIpc.invoke('echo', {a: 1, b: 'two'})"));
      bare.push_back(batch(webview,
                           "() => window.webkit.messageHandlers.bareEcho.postMessage(JSON.stringify({a: 1, b: 'two'}))"));
    }
  });
  if (!status || bridge.empty()) {
    std::fprintf(stderr, "the measurement did not run%s\n", status ? "" : (": " + status.error()).c_str());
    return 1;
  }
  // The machine is shared: each round's two batches ran back to back, so
  // their ratio is the fairest comparison; the fastest batches show the
  // cost without interference.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < bridge.size(); ++i) ratios.push_back(bridge[i] / bare[i]);
  std::printf("command bridge: median %.1f us, fastest %.1f us per call\n", median(bridge) * 1000,
              *std::min_element(bridge.begin(), bridge.end()) * 1000);
  std::printf("bare script message: median %.1f us, fastest %.1f us per call\n", median(bare) * 1000,
              *std::min_element(bare.begin(), bare.end()) * 1000);
  std::printf("ratio: median of rounds %.2f, fastest %.2f (%d rounds of %d calls each)\n", median(ratios),
              *std::min_element(bridge.begin(), bridge.end()) / *std::min_element(bare.begin(), bare.end()), kBatches,
              kCallsPerBatch);
  return 0;
}

}  // namespace kestrimo::gtk_test
