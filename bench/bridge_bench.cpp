// The command bridge's round trip, page → native → promise settled, against
// the floor it stands on: a bare WebKitGTK script message with reply.
//
//   bridge_bench [calls per side]      (tools/measure-bridge runs it headless)
//
// Sides, each awaiting one call after another:
// - bridge: KESTRIMO's own main window and webview on the startup page, on
//   the GTK shell with the GTK window chrome set up as the product sets it
//   up (sidebar material, window buttons at their start-up place), with the
//   application's real invoke handler (command policy, then the command
//   table), calling
//     __kestrimoIpc.invoke("desktop_sync_traffic_lights", {x: 14, y: 18, spacing: 8})
//   a small synchronous command, decoded, carried out (the buttons' layout,
//   on the main thread it is called on) and answered;
// - bare, plain view: a plain WebKitWebView in a web context of its own
//   whose page calls webkit.messageHandlers.bareEcho.postMessage("…"),
//   answered at once with the message itself. This is the floor.
// And, to show what the bridge's own webview costs by itself:
// - bare, same view: the same echo in the page world of the bridge's own
//   webview (the page and its process, without the bridge).
// Each round trip is timed natively, with the monotonic clock, as the time
// between two consecutive calls' arrival at the native handler while the
// page awaits each call before sending the next: one interval is exactly one
// answer, one settled promise and one new call. The sides take turns in
// batches, so that a busy machine weighs on all alike. Prints p50, p99 and
// mean per side and the bridge's ratios to each bare side.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "config/app_config.h"
#include "desktop_chrome/traffic_light_sync.h"
#include "shell/gtk/handles.h"
#include "glib/glib_raii.h"
#include "lib/app.h"
#include "lib/app_options.h"
#include "shell/gtk/gtk_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBridgeCommand = "desktop_sync_traffic_lights";
constexpr int kCallsPerBatch = 500;

// One side: its page's call, how a batch is started, and the arrivals.
struct Side {
  Side(const char* name_in, std::string call_in) : name(name_in), call(std::move(call_in)) {}

  const char* name;
  std::string call;  // a function of no arguments that returns a promise
  std::function<void(const std::string& script)> run_script;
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

  // The page's loop; the calls' refusals are expected.
  void start_batch() {
    batch_arrivals = 0;
    run_script("(async () => { for (let i = 0; i <= " + std::to_string(kCallsPerBatch) + "; i++) { await (" + call +
               ")().catch(() => {}); } })(); undefined");
  }
};

struct Summary {
  double p50;
  double p99;
  double mean;
};

constexpr const char* kEchoCall = "() => window.webkit.messageHandlers.bareEcho.postMessage('x=14 y=18 spacing=8')";
constexpr const char* kBridgeCall =
    "() => window.__kestrimoIpc.invoke('desktop_sync_traffic_lights', {x: 14, y: 18, spacing: 8})";

void run_in_view(WebKitWebView* view, const char* world, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, world, nullptr, nullptr, nullptr, nullptr);
}

class Bench {
 public:
  explicit Bench(int calls) : calls_(calls) {}

  kestrimo::shell::Handlers handlers() {
    auto real = kestrimo::lib::handlers();
    kestrimo::shell::Handlers mine = real;
    mine.invoke = [this, invoke = real.invoke](kestrimo::shell::Invocation call) {
      const bool last = call.command == kBridgeCommand && arrive();
      invoke(std::move(call));
      if (last) next_batch();
    };
    mine.setup = [this](const kestrimo::shell::AppHandle& app) { return setup(app); };
    mine.page_load = [this, page_load = real.page_load](kestrimo::shell::Webview& webview,
                                                         kestrimo::shell::PageLoadEvent event,
                                                         const std::string& url) {
      page_load(webview, event, url);
      if (webview.label() == "main" && event == kestrimo::shell::PageLoadEvent::Finished) {
        ++ready_;
        maybe_start();
      }
    };
    return mine;
  }

  int report() const {
    for (const Side& side : sides_) {
      if (static_cast<int>(side.round_trips_us.size()) < calls_) {
        std::fprintf(stderr, "bridge_bench: the measurement did not finish\n");
        return 1;
      }
    }
    std::printf("round trips, page -> native -> promise settled, %d calls per side in turns of %d:\n", calls_,
                kCallsPerBatch);
    for (const Side& side : sides_) {
      const Summary summary = summarize(side.round_trips_us);
      std::printf("  %-46s p50 %7.1f us  p99 %7.1f us  mean %7.1f us\n", side.name, summary.p50, summary.p99,
                  summary.mean);
    }
    const Summary bridge = summarize(sides_[kBridge].round_trips_us);
    const Summary floor = summarize(sides_[kBarePlain].round_trips_us);
    std::printf("  %-46s p50 %7.2f     p99 %7.2f     mean %7.2f\n", "ratio bridge / bare echo, plain view",
                bridge.p50 / floor.p50, bridge.p99 / floor.p99, bridge.mean / floor.mean);
    return 0;
  }

 private:
  enum SideIndex { kBridge, kBarePlain, kBareSameView, kSides };

  // What an echo handler's signal data points to.
  struct Echo {
    Bench* bench;
  };

  Summary summarize(std::vector<double> values) const {
    values.resize(static_cast<std::size_t>(calls_));
    std::sort(values.begin(), values.end());
    const auto at = [&](double quantile) {
      return values[std::min(values.size() - 1, static_cast<std::size_t>(quantile * values.size()))];
    };
    return {at(0.50), at(0.99), std::accumulate(values.begin(), values.end(), 0.0) / values.size()};
  }

  // One batch runs at a time, so every arrival is the current side's.
  bool arrive() { return current_ != nullptr && current_->arrive(); }

  kestrimo::Status setup(const kestrimo::shell::AppHandle& app) {
    app_ = app;
    // KESTRIMO's main window, webview and window chrome as the product
    // makes them; the runtime is not started, so the startup page stays.
    const auto& definition = kestrimo::config::app_config().windows.front();
    auto window = app->create_window(kestrimo::lib::window_options(definition),
                                     kestrimo::lib::webview_options(definition));
    if (!window) return kestrimo::fail(window.error());
    kestrimo::desktop_chrome::install_initial_traffic_lights(app, *window);
    (void)(*window)->show();
    sides_[kBridge].run_script = [this](const std::string& script) {
      (void)app_->webview("main")->evaluate_script(script);
    };

    kestrimo::shell::gtk::WindowCore* core = kestrimo::shell::gtk::window_core(**window);
    WebKitWebView* main_view = core != nullptr ? core->main_webview()->view() : nullptr;
    if (main_view == nullptr) return kestrimo::fail("the main webview's widget was not found");
    WebKitUserContentManager* main_content = webkit_web_view_get_user_content_manager(main_view);
    add_echo(main_content);
    sides_[kBareSameView].run_script = [main_view](const std::string& script) {
      run_in_view(main_view, nullptr, script);
    };

    make_plain_view();
    return kestrimo::ok();
  }

  // An echo handler with reply, answering at once, in the page world of
  // `content`.
  void add_echo(WebKitUserContentManager* content) {
    echoes_.push_back(std::make_unique<Echo>(Echo{this}));
    const std::string signal = "script-message-with-reply-received::bareEcho";
    g_signal_connect(content, signal.c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) -> gboolean {
                       Bench& bench = *static_cast<Echo*>(data)->bench;
                       const bool last = bench.arrive();
                       webkit_script_message_reply_return_value(reply, message);
                       if (last) bench.next_batch();
                       return TRUE;
                     }),
                     echoes_.back().get());
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bareEcho", nullptr);
  }

  void make_plain_view() {
    // Its own context, sandboxed as the shell's web processes are (or not,
    // when the shell's test switch turns the sandbox off, e.g. for perf,
    // which cannot read a sandboxed process's libraries).
    plain_context_ = kestrimo::glib::GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    const char* no_sandbox = g_getenv("KESTRIMO_TEST_DISABLE_WEB_SANDBOX");
    webkit_web_context_set_sandbox_enabled(plain_context_.get(),
                                           no_sandbox != nullptr && g_str_equal(no_sandbox, "1") ? FALSE : TRUE);
    auto content = kestrimo::glib::GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    add_echo(content.get());
    // Owned by its window once added; the window by GTK's list of toplevels.
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", plain_context_.get(),
                                                       "user-content-manager", content.get(), nullptr));
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       auto& bench = *static_cast<Bench*>(self);
                       ++bench.ready_;
                       bench.maybe_start();
                     }),
                     this);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_html(view, "<!doctype html><title>bare</title>", "http://127.0.0.1/");
    sides_[kBarePlain].run_script = [view](const std::string& script) { run_in_view(view, nullptr, script); };
  }

  void maybe_start() {
    if (started_ || ready_ < 2) return;
    started_ = true;
    next_batch();
  }

  // The sides take turns, the one with the fewest calls first, until all
  // have their calls; then the application ends. Started from an idle turn,
  // outside the handler that saw the previous batch end.
  void next_batch() {
    current_ = nullptr;
    g_idle_add(+[](gpointer self) -> gboolean {
      static_cast<Bench*>(self)->run_next_batch();
      return G_SOURCE_REMOVE;
    }, this);
  }

  void run_next_batch() {
    Side* next = nullptr;
    for (Side& side : sides_) {
      if (static_cast<int>(side.round_trips_us.size()) >= calls_) continue;
      if (next == nullptr || side.round_trips_us.size() < next->round_trips_us.size()) next = &side;
    }
    if (next == nullptr) {
      app_->request_exit();
      return;
    }
    current_ = next;
    next->start_batch();
  }

  const int calls_;
  std::array<Side, kSides> sides_{{
      {"command bridge (desktop_sync_traffic_lights)", kBridgeCall},
      {"bare echo, plain view", kEchoCall},
      {"bare echo, the bridge's own view", kEchoCall},
  }};
  Side* current_ = nullptr;
  kestrimo::shell::AppHandle app_;
  kestrimo::glib::GRef<WebKitWebContext> plain_context_;
  std::vector<std::unique_ptr<Echo>> echoes_;
  int ready_ = 0;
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
  auto options = kestrimo::lib::app_options(kestrimo::config::app_config());
  options.web_extensions_dir = KESTRIMO_WEB_EXTENSIONS_DIR;  // the build's copy
  auto status = backend.run(std::move(options), bench.handlers());
  if (!status) {
    std::fprintf(stderr, "bridge_bench: %s\n", status.error().c_str());
    return 1;
  }
  return bench.report();
}
