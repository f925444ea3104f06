// The command bridge's round trip, page → native → promise settled, against
// the floor it stands on: a bare WebKitGTK script message with reply.
//
//   bridge_bench [calls per side]      (tools/measure-bridge runs it headless)
//
// Bridge side: KESTRIMO's own main window and webview on the startup page,
// on the GTK shell, with the application's real invoke handler (command
// policy, then the command table). The page awaits
//   __kestrimoIpc.invoke("desktop_sync_traffic_lights", {x: 14, y: 18, spacing: 8})
// again and again; a small synchronous command, decoded and answered on the
// main thread. Bare side: a plain WebKitWebView in its own sandboxed web
// context whose page awaits
//   webkit.messageHandlers.bareEcho.postMessage("…")
// answered at once with the message itself.
//
// Each round trip is timed natively, with the monotonic clock, as the time
// between two consecutive calls' arrival at the native handler while the
// page awaits each call before sending the next: one interval is exactly one
// answer, one settled promise and one new call. The two sides take turns in
// batches, so that a busy machine weighs on both alike. Prints p50, p99 and
// mean per side and their ratios.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "config/app_config.h"
#include "glib/glib_raii.h"
#include "lib/app.h"
#include "lib/app_options.h"
#include "shell/gtk/gtk_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBridgeCommand = "desktop_sync_traffic_lights";
constexpr int kCallsPerBatch = 500;

// One side's calls: arrivals of the current batch and every interval so far.
struct Side {
  explicit Side(const char* name_in) : name(name_in) {}

  const char* name;
  int batch_arrivals = 0;
  Clock::time_point last_arrival;
  std::vector<double> round_trips_us;

  // Counts one arrival; true when it was the batch's last call.
  bool arrive() {
    const auto now = Clock::now();
    if (batch_arrivals > 0) {
      round_trips_us.push_back(std::chrono::duration<double, std::micro>(now - last_arrival).count());
    }
    last_arrival = now;
    return ++batch_arrivals == kCallsPerBatch + 1;
  }
};

// The page's loop: `call` returns a promise; its refusals are expected.
std::string batch_script(const std::string& call) {
  return "(async () => { for (let i = 0; i <= " + std::to_string(kCallsPerBatch) + "; i++) { await (" + call +
         ")().catch(() => {}); } })(); undefined";
}

class Bench {
 public:
  explicit Bench(int calls) : calls_(calls) {}

  kestrimo::shell::Handlers handlers() {
    auto real = kestrimo::lib::handlers();
    kestrimo::shell::Handlers mine = real;
    mine.invoke = [this, invoke = real.invoke](kestrimo::shell::Invocation call) {
      const bool timed = call.command == kBridgeCommand;
      const bool last = timed && bridge_.arrive();
      invoke(std::move(call));
      if (last) next_batch();
    };
    mine.setup = [this](const kestrimo::shell::AppHandle& app) { return setup(app); };
    mine.page_load = [this, page_load = real.page_load](kestrimo::shell::Webview& webview,
                                                         kestrimo::shell::PageLoadEvent event,
                                                         const std::string& url) {
      page_load(webview, event, url);
      if (webview.label() == "main" && event == kestrimo::shell::PageLoadEvent::Finished) {
        bridge_ready_ = true;
        maybe_start();
      }
    };
    return mine;
  }

  int report() const {
    if (static_cast<int>(bridge_.round_trips_us.size()) < calls_ ||
        static_cast<int>(bare_.round_trips_us.size()) < calls_) {
      std::fprintf(stderr, "bridge_bench: the measurement did not finish\n");
      return 1;
    }
    const Summary bridge = summarize(bridge_.round_trips_us);
    const Summary bare = summarize(bare_.round_trips_us);
    std::printf("round trips, page -> native -> promise settled, %d calls per side in turns of %d:\n", calls_,
                kCallsPerBatch);
    for (const auto& [name, summary] : {std::pair{bridge_.name, bridge}, std::pair{bare_.name, bare}}) {
      std::printf("  %-46s p50 %7.1f us  p99 %7.1f us  mean %7.1f us\n", name, summary.p50, summary.p99,
                  summary.mean);
    }
    std::printf("  ratio bridge / bare                            p50 %7.2f     p99 %7.2f     mean %7.2f\n",
                bridge.p50 / bare.p50, bridge.p99 / bare.p99, bridge.mean / bare.mean);
    return 0;
  }

 private:
  struct Summary {
    double p50;
    double p99;
    double mean;
  };

  Summary summarize(std::vector<double> values) const {
    values.resize(static_cast<std::size_t>(calls_));
    std::sort(values.begin(), values.end());
    const auto at = [&](double quantile) {
      return values[std::min(values.size() - 1, static_cast<std::size_t>(quantile * values.size()))];
    };
    return {at(0.50), at(0.99), std::accumulate(values.begin(), values.end(), 0.0) / values.size()};
  }

  kestrimo::Status setup(const kestrimo::shell::AppHandle& app) {
    app_ = app;
    // KESTRIMO's main window and webview as the product makes them; the
    // runtime is not started, so the startup page stays.
    const auto& definition = kestrimo::config::app_config().windows.front();
    auto window = app->create_window(kestrimo::lib::window_options(definition),
                                     kestrimo::lib::webview_options(definition));
    if (!window) return kestrimo::fail(window.error());
    (void)(*window)->show();
    make_bare_view();
    return kestrimo::ok();
  }

  void make_bare_view() {
    // Its own context, sandboxed as the shell's web processes are.
    bare_context_ = kestrimo::glib::GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    webkit_web_context_set_sandbox_enabled(bare_context_.get(), TRUE);
    auto content = kestrimo::glib::GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    g_signal_connect(content.get(), "script-message-with-reply-received::bareEcho",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self) -> gboolean {
                       auto& bench = *static_cast<Bench*>(self);
                       const bool last = bench.bare_.arrive();
                       webkit_script_message_reply_return_value(reply, message);
                       if (last) bench.next_batch();
                       return TRUE;
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "bareEcho", nullptr);
    // Owned by its window once added; the window by GTK's list of toplevels.
    bare_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", bare_context_.get(),
                                              "user-content-manager", content.get(), nullptr));
    g_signal_connect(bare_view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       auto& bench = *static_cast<Bench*>(self);
                       bench.bare_ready_ = true;
                       bench.maybe_start();
                     }),
                     this);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bare_view_));
    gtk_widget_show_all(window);
    webkit_web_view_load_html(bare_view_, "<!doctype html><title>bare</title>", "http://127.0.0.1/");
  }

  void maybe_start() {
    if (started_ || !bridge_ready_ || !bare_ready_) return;
    started_ = true;
    next_batch();
  }

  // Bridge and bare take turns until both have their calls; then the
  // application ends. Started from an idle turn, outside the handler that
  // saw the previous batch end.
  void next_batch() {
    g_idle_add(+[](gpointer self) -> gboolean {
      static_cast<Bench*>(self)->run_next_batch();
      return G_SOURCE_REMOVE;
    }, this);
  }

  void run_next_batch() {
    const bool bridge_done = static_cast<int>(bridge_.round_trips_us.size()) >= calls_;
    const bool bare_done = static_cast<int>(bare_.round_trips_us.size()) >= calls_;
    if (bridge_done && bare_done) {
      app_->request_exit();
      return;
    }
    const bool bridge_turn = !bridge_done && (bare_done || bridge_.round_trips_us.size() <= bare_.round_trips_us.size());
    if (bridge_turn) {
      bridge_.batch_arrivals = 0;
      (void)app_->webview("main")->evaluate_script(batch_script(
          "() => window.__kestrimoIpc.invoke('desktop_sync_traffic_lights', {x: 14, y: 18, spacing: 8})"));
    } else {
      bare_.batch_arrivals = 0;
      const std::string script =
          batch_script("() => window.webkit.messageHandlers.bareEcho.postMessage('x=14 y=18 spacing=8')");
      webkit_web_view_evaluate_javascript(bare_view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
    }
  }

  const int calls_;
  Side bridge_{"command bridge (desktop_sync_traffic_lights)"};
  Side bare_{"bare script message with reply (echo)"};
  kestrimo::shell::AppHandle app_;
  kestrimo::glib::GRef<WebKitWebContext> bare_context_;
  WebKitWebView* bare_view_ = nullptr;
  bool bridge_ready_ = false;
  bool bare_ready_ = false;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (calls <= 0) {
    std::fprintf(stderr, "usage: %s [calls per side]\n", argv[0]);
    return 2;
  }
  Bench bench(calls);
  char* program[] = {argv[0], nullptr};
  kestrimo::shell::gtk::GtkBackend backend(1, program);
  auto status = backend.run(kestrimo::lib::app_options(kestrimo::config::app_config()), bench.handlers());
  if (!status) {
    std::fprintf(stderr, "bridge_bench: %s\n", status.error().c_str());
    return 1;
  }
  return bench.report();
}
