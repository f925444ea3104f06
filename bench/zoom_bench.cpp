// How long a page zoom takes to reach the screen: from a real zoom shortcut
// to the first frame of the page at the new zoom, side by side with setting
// the zoom level of the web view directly, in the same run.
//
// The setup is KESTRIMO's own minus the runtime: the application's handlers
// (menu with its accelerators, menu events, the command bridge with its
// policy and command table, the page-load handler that puts the page scripts
// in), the main window from the fixed configuration with its own buttons,
// and the reference runtime's task board served from 127.0.0.1, all under a
// private Xvfb with openbox.
//
//   shortcut  Ctrl+Shift+= (then Ctrl+0 back) through XTest: GTK's
//             accelerator, the menu event, the chrome script's zoomIn in the
//             page, shell_set_zoom over the bridge, webkit_web_view_set_zoom_level
//   direct    webkit_web_view_set_zoom_level(view, 1.1) (then 1.0) from here
//
// "Painted": a document-start script answers every resize of the page (a
// zoom changes its viewport) with a requestAnimationFrame callback, which
// runs in the rendering update that draws the new zoom, and reports it by
// setting the document's title; the time is taken when the title reaches
// the shell. Both sides end the same way. The sides alternate round by
// round, with a pause between samples for the page to settle.
//
//   zoom_bench [rounds]   (default 60; each round gives two samples a side)
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "desktop_chrome/traffic_light_sync.h"
#include "shell/gtk/handles.h"
#include "display_session.h"
#include "lib/app.h"
#include "lib/app_options.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/shell.h"
#include "xtest_pointer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;
using kestrimo::shell::AppHandle;
using kestrimo::shell::WindowRef;

constexpr auto kSettle = 400ms;  // between samples: the control's motion, idle frames
constexpr auto kTimeout = 10s;

const char* const kPaintedReporter = R"((() => {
  let frames = 0;
  addEventListener("resize", () => {
    requestAnimationFrame(() => { document.title = `painted ${++frames} ${innerWidth}`; });
  });
})();)";

// Where one shortcut sample spends its time, on the shell's clock.
struct Sample {
  double total = 0;
  std::optional<double> menu_event;  // key sent -> the menu event reaches the application
  std::optional<double> set_zoom;    // key sent -> shell_set_zoom reaches the command bridge
};

struct Run {
  AppHandle app;
  WindowRef window;
  WebKitWebView* view = nullptr;
  int painted = 0;
  Clock::time_point started;
  std::optional<Clock::time_point> menu_event_at;
  std::optional<Clock::time_point> set_zoom_at;
};
Run* run = nullptr;

// ---- the page -------------------------------------------------------------

// The task board from the source tree, with the right content types.
class BoardServer {
 public:
  explicit BoardServer(std::filesystem::path root) : root_(std::move(root)), server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, nullptr, handle, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      std::fprintf(stderr, "page server: %s\n", error->message);
      g_error_free(error);
      std::exit(2);
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;
  ~BoardServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
    const auto& root = static_cast<BoardServer*>(self)->root_;
    const std::filesystem::path file = root / (std::string(path) == "/" ? "index.html" : std::string(path).substr(1));
    std::ifstream in(file, std::ios::binary);
    if (file.lexically_normal().string().rfind(root.string(), 0) != 0 || !in) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    std::stringstream body;
    body << in.rdbuf();
    static const std::map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"}, {".css", "text/css"}, {".js", "text/javascript"}};
    auto type = kTypes.find(file.extension().string());
    const std::string text = body.str();
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, type == kTypes.end() ? "application/octet-stream" : type->second.c_str(),
                                     SOUP_MEMORY_COPY, text.data(), text.size());
  }

  std::filesystem::path root_;
  SoupServer* server_;
  guint port_ = 0;
};

// ---- driving the loop -----------------------------------------------------

template <class Done>
bool spin_until(Done done, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(100us);
  }
  return true;
}

void spin_for(Clock::duration duration) {
  const auto until = Clock::now() + duration;
  spin_until([&] { return Clock::now() >= until; }, duration + 1s);
}

// ---- the two sides --------------------------------------------------------

// Starts a change with `start`, returns the time until the page has drawn it.
std::optional<Sample> time_change(const std::function<void()>& start) {
  const int before = run->painted;
  run->menu_event_at.reset();
  run->set_zoom_at.reset();
  run->started = Clock::now();
  start();
  if (!spin_until([&] { return run->painted > before; }, kTimeout)) return std::nullopt;
  const auto since_start = [](std::optional<Clock::time_point> at) -> std::optional<double> {
    if (!at) return std::nullopt;
    return Millis(*at - run->started).count();
  };
  Sample sample{Millis(Clock::now() - run->started).count(), since_start(run->menu_event_at),
                since_start(run->set_zoom_at)};
  spin_for(kSettle);
  return sample;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void print_row(const char* name, const std::vector<double>& values) {
  std::printf("%-34s n=%-4zu p50 %7.2f ms   p90 %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", name, values.size(),
              percentile(values, 0.5), percentile(values, 0.9), percentile(values, 0.99),
              values.empty() ? 0.0 : *std::ranges::max_element(values));
}

kestrimo::Status measure(int rounds) {
  std::vector<double> shortcut, direct, to_menu_event, to_set_zoom;
  const auto keep = [&](std::vector<double>& into, const std::optional<Sample>& sample) {
    if (!sample) return false;
    into.push_back(sample->total);
    if (sample->menu_event) to_menu_event.push_back(*sample->menu_event);
    if (sample->set_zoom) to_set_zoom.push_back(*sample->set_zoom);
    return true;
  };
  const auto shortcut_pair = [&] {
    return keep(shortcut, time_change([] { kestrimo::bench::tap_keys({"Control_L", "Shift_L", "equal"}); })) &&
           keep(shortcut, time_change([] { kestrimo::bench::tap_keys({"Control_L", "0"}); }));
  };
  const auto direct_pair = [&] {
    return keep(direct, time_change([] { webkit_web_view_set_zoom_level(run->view, 1.1); })) &&
           keep(direct, time_change([] { webkit_web_view_set_zoom_level(run->view, 1.0); }));
  };
  for (int round = 0; round < rounds; ++round) {
    const bool ok = round % 2 == 0 ? shortcut_pair() && direct_pair() : direct_pair() && shortcut_pair();
    if (!ok) return kestrimo::fail("round " + std::to_string(round) + ": the page never drew the new zoom");
  }
  double load[3] = {0, 0, 0};
  (void)getloadavg(load, 3);
  std::printf("zoom_bench: %d rounds, load average after the run %.2f %.2f %.2f\n", rounds, load[0], load[1],
              load[2]);
  print_row("shortcut -> painted", shortcut);
  print_row("direct set_zoom_level -> painted", direct);
  print_row("shortcut -> menu event", to_menu_event);
  print_row("shortcut -> shell_set_zoom", to_set_zoom);
  std::printf("ratio shortcut / direct: p50 %.2fx, p99 %.2fx\n", percentile(shortcut, 0.5) / percentile(direct, 0.5),
              percentile(shortcut, 0.99) / percentile(direct, 0.99));
  return kestrimo::ok();
}

kestrimo::Status setup(const AppHandle& app) {
  static BoardServer server(KESTRIMO_TASKBOARD_DIR);
  const auto& definition = kestrimo::config::app_config().windows[0];
  auto webview = kestrimo::lib::webview_options(definition);
  webview.url = server.url();
  webview.scripts.push_back({kPaintedReporter, kestrimo::shell::ScriptScope::TopFrame});
  webview.hooks.title_changed = [](kestrimo::shell::Webview&, const std::string& title) {
    if (run != nullptr && title.starts_with("painted ")) ++run->painted;
  };
  auto window = app->create_window(kestrimo::lib::window_options(definition), webview);
  if (!window) return kestrimo::fail(window.error());
  kestrimo::desktop_chrome::install_initial_traffic_lights(app, *window);

  Run state;
  state.app = app;
  state.window = *window;
  run = &state;
  kestrimo::shell::gtk::WindowCore* core = kestrimo::shell::gtk::window_core(**window);
  state.view = core != nullptr ? core->main_webview()->view() : nullptr;
  if (state.view == nullptr) return kestrimo::fail("no web view in the main window");
  // Shown and focused as the product reveals its main window.
  (void)(*window)->show();
  (void)(*window)->main_webview()->focus();
  if (!spin_until([&] { return (*window)->state()->visible && (*window)->state()->focused; }, 30s)) {
    return kestrimo::fail("the window was not shown with the focus");
  }
  // The chrome script is in once the page's global is there.
  bool ready = false;
  if (!spin_until(
          [&] {
            (*window)->main_webview()->evaluate_script_with_result(
                "typeof window.__kestrimoChrome?.zoomIn", [&](kestrimo::Result<std::string> type) {
                  ready = ready || (type && *type == "\"function\"");
                });
            spin_for(100ms);
            return ready;
          },
          30s)) {
    return kestrimo::fail("the chrome script never arrived in the page");
  }
  spin_for(1s);
  const char* rounds_text = std::getenv("ZOOM_BENCH_ROUNDS");
  auto status = measure(rounds_text != nullptr ? std::max(1, std::atoi(rounds_text)) : 60);
  run = nullptr;
  app->request_exit();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) setenv("ZOOM_BENCH_ROUNDS", argv[1], 1);
  kestrimo::gtk_test::ensure_display_session();
  kestrimo::shell::gtk::GtkBackend backend(1, argv);
  const kestrimo::shell::Handlers product = kestrimo::lib::handlers();
  kestrimo::shell::Handlers handlers = product;
  // The product's handlers, with the moments a shortcut passes noted.
  handlers.menu_event = [&product](const AppHandle& app, const kestrimo::shell::MenuEvent& event) {
    if (run != nullptr && !run->menu_event_at) run->menu_event_at = Clock::now();
    product.menu_event(app, event);
  };
  handlers.invoke = [&product](kestrimo::shell::Invocation invocation) {
    if (run != nullptr && invocation.command == "shell_set_zoom" && !run->set_zoom_at) run->set_zoom_at = Clock::now();
    product.invoke(std::move(invocation));
  };
  handlers.setup = setup;
  auto options = kestrimo::lib::app_options(kestrimo::config::app_config());
  options.web_extensions_dir = KESTRIMO_WEB_EXTENSIONS_DIR;  // the build's copy
  auto status = backend.run(std::move(options), handlers);
  if (!status) {
    std::fprintf(stderr, "zoom_bench: %s\n", status.error().c_str());
    return 1;
  }
  return *status;
}
