// What one browser view costs, side by side with a bare WebKitWebView in the
// same window and the same run: the time from the page's Open + Bounds to
// the view's first paint on the screen, and the memory (PSS of the shell and
// every process it started) that one view with a small page adds.
//
//   browser_view_bench [rounds]     (default 8; needs a display)
//
// A browser view goes the product's own way: `browser::run_request` with an
// Open and a showing Bounds, on a worker of the shell's pool, exactly as the
// desktop_browser command runs them. The bare view is a WebKitWebView with
// the same web context, put at the same place of the window's top layer and
// loaded by hand. Rounds alternate between the two; each starts from a
// settled window (the previous view's web process gone) and the first paint
// is read from the screen every 2 ms. Medians are printed at the end.
#include <dirent.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/manager.h"
#include "shell/embedded.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/handles.h"

namespace {

using namespace kestrimo;
using Clock = std::chrono::steady_clock;

// The view's rectangle in the top layer's coordinates; painted() samples its centre, (200 + 480/2,
// 150 + 320/2) = (440, 310), well inside the view.
constexpr int kX = 200;
constexpr int kY = 150;
constexpr int kWidth = 480;
constexpr int kHeight = 320;
// The bytes of kPage's background #aa3355; painted() compares the sampled pixel with them, so the
// page's colour and these constants must change together.
constexpr guchar kRed = 0xaa, kGreen = 0x33, kBlue = 0x55;
constexpr const char* kPage =
    "<!doctype html><title>bench</title><body style='margin:0;background:#aa3355'>";
// The host page's light background differs from kPage's, so the probe cannot match before the
// bench view itself has painted.
constexpr const char* kHostPage =
    "<!doctype html><title>host</title><body style='margin:0;background:#f0f0f0'>";

// Processes whose parent chain leads to this process.
std::vector<pid_t> family() {
  // Every process on the system, paired with its parent, read from /proc/<pid>/stat; entries that
  // are not numbers, or whose stat cannot be read, are skipped.
  std::vector<std::pair<pid_t, pid_t>> parents;  // (pid, ppid)
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  while (dirent* entry = proc ? readdir(proc.get()) : nullptr) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name in parentheses may contain spaces or ')', so the last ')' ends it; the
    // state letter and the parent pid follow after ") ".
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    parents.emplace_back(pid, ppid);
  }
  std::vector<pid_t> members{getpid()};
  // Breadth-first walk from this process; an index loop because push_back grows `members` while it
  // is walked, which would invalidate a range-for.
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (const auto& [pid, ppid] : parents) {
      if (ppid == members[i]) members.push_back(pid);
    }
  }
  return members;
}

// Scans smaps_rollup token by token until "Pss:", whose number is in kB; an unreadable file, such
// as one whose process has exited, counts as 0.
long pss_kb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value;
      return value;
    }
    // Skips the rest of a line whose key is not Pss.
    rollup.ignore(4096, '\n');
  }
  return 0;
}

long family_pss_kb() {
  long total = 0;
  for (const pid_t pid : family()) total += pss_kb(pid);
  return total;
}

// The count of this process and all its descendants; settle() compares it with the baseline.
std::size_t process_count() { return family().size(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // An even count averages the middle two: {1, 3, 5, 7} gives (3 + 5) / 2 = 4; an empty list gives
  // 0.
  return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Serves the bench page on 127.0.0.1 at a port the system picks.
class PageServer {
 public:
  // The handler registered at "/" answers every path under it, "/page?round=N" included, with
  // status 200 and kPage.
  PageServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(
        server_, "/",
        +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
          soup_server_message_set_status(message, 200, nullptr);
          // SOUP_MEMORY_STATIC fits because kPage is a string literal that outlives the server.
          soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage,
                                           std::char_traits<char>::length(kPage));
        },
        nullptr, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose; if listening fails, port_ stays 0 and url() names port 0.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      std::fprintf(stderr, "cannot listen: %s\n", error->message);
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server_);
    // The port is taken from the first listening URI; the list and its URIs are freed right after.
    if (uris != nullptr) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~PageServer() { g_object_unref(server_); }
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // The round number only varies the URL; the handler ignores path and query.
  std::string url(int round) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/page?round=" + std::to_string(round);
  }

 private:
  SoupServer* server_;
  int port_ = 0;
};

class Bench {
 public:
  Bench(shell::AppHandle app, int rounds) : app_(std::move(app)), rounds_(rounds) {}

  // Must run from setup: it creates the window with the embedded host page, and the measurement
  // chain starts 2 s after its first finished load. The toplevel and its top layer are kept for
  // painting and for placing the bare view.
  Status start() {
    shell::WindowOptions window;
    window.label = "main";
    window.title = "browser view bench";
    window.size = {1000, 700};
    window.visible = true;
    shell::WebviewOptions webview;
    webview.label = "main";
    webview.url = shell::embedded_url("index.html");
    webview.bridge = true;
    webview.hooks.page_load = [this](shell::Webview&, shell::PageLoadEvent event, const std::string&) {
      // started_ keeps a later page load from starting a second chain of rounds.
      if (event == shell::PageLoadEvent::Finished && !started_) {
        started_ = true;
        after(2000, [this] { settle(); });
      }
    };
    auto created = app_->create_window(std::move(window), std::move(webview));
    if (!created) return fail(created.error());
    window_ = *created;
    shell::gtk::WindowCore* core = shell::gtk::window_core(*window_);
    if (core == nullptr) return fail("the window is not a GTK shell window");
    // toplevel_ anchors coordinate translation and the screen read; top_layer_ is used as a
    // GtkFixed, into which the bare view is put.
    toplevel_ = GTK_WIDGET(core->native());
    top_layer_ = GTK_WIDGET(core->child_layer());
    return ok();
  }

 private:
  enum class Kind { BrowserView, BareView };

  // Runs `step` once after `ms` milliseconds on the main loop.
  void after(int ms, std::function<void()> step) {
    // The timer callback returns false so the step runs once; the subscription is kept in timers_.
    // If add_timer fails, the step never runs and the chain of rounds stops.
    auto timer = app_->add_timer(std::chrono::milliseconds(ms), [step = std::move(step)] {
      step();
      return false;
    });
    if (timer) timers_.push_back(std::move(*timer));
  }

  // Even rounds use the browser view and odd rounds the bare view: with 8 rounds, rounds 0–15 give
  // eight of each.
  Kind kind() const { return round_ % 2 == 0 ? Kind::BrowserView : Kind::BareView; }

  // Waits until the previous view's processes are gone, then a moment more.
  void settle() {
    // The first call records the settled window's process count; later calls poll every 100 ms
    // until the previous view's extra processes are gone, then wait 1 s before opening.
    if (baseline_processes_ == 0) baseline_processes_ = process_count();
    if (process_count() > baseline_processes_) {
      after(100, [this] { settle(); });
      return;
    }
    after(1000, [this] { open_view(); });
  }

  void open_view() {
    // Memory is read before anything starts, so that measure() sees only what this view added.
    memory_before_ = family_pss_kb();
    const std::string url = server_.url(round_);
    started_at_ = Clock::now();
    if (kind() == Kind::BrowserView) {
      const shell::AppHandle app = app_;
      const shell::WebviewRef main = app_->webview("main");
      const auto started = started_at_;
      (void)app_->spawn_task([app, main, url, started] {
        auto opened = browser::run_request(app, main, browser::Open{"browser-bench", url});
        const auto open_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        auto placed = browser::run_request(
            app, main, browser::Bounds{"browser-bench", kX, kY, kWidth, kHeight, 1000, true});
        const auto bounds_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (!opened || !placed) std::fprintf(stderr, "browser view failed\n");
        if (std::getenv("BENCH_VERBOSE")) std::fprintf(stderr, "  open answered %.1f ms, bounds %.1f ms\n", open_ms, bounds_ms);
      });
    } else {
      // The bare view shares the main webview's web context and takes the same rectangle in the
      // top layer.
      WebKitWebView* main = shell::gtk::window_core(*window_)->main_webview()->view();
      bare_ = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                      webkit_web_view_get_context(main), nullptr));
      gtk_fixed_put(GTK_FIXED(top_layer_), bare_, kX, kY);
      gtk_widget_set_size_request(bare_, kWidth, kHeight);
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(bare_), url.c_str());
      gtk_widget_show(bare_);
    }
    poll_paint();
  }

  bool painted() const {
    int x = 0, y = 0, origin_x = 0, origin_y = 0;
    // Maps the view's centre into the toplevel, adds the toplevel's screen origin, and reads one
    // pixel of the root window, which is what is actually on screen.
    if (!gtk_widget_translate_coordinates(top_layer_, toplevel_, kX + kWidth / 2, kY + kHeight / 2, &x, &y)) {
      return false;
    }
    gdk_window_get_origin(gtk_widget_get_window(toplevel_), &origin_x, &origin_y);
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin_x + x, origin_y + y, 1, 1);
    if (pixel == nullptr) return false;
    const guchar* rgb = gdk_pixbuf_get_pixels(pixel);
    // Only an exact match counts; the host background or an unpainted area keeps the polling
    // going.
    const bool match = rgb[0] == kRed && rgb[1] == kGreen && rgb[2] == kBlue;
    g_object_unref(pixel);
    return match;
  }

  void poll_paint() {
    if (!painted()) {
      // Polls every 2 ms, with no limit on how long.
      after(2, [this] { poll_paint(); });
      return;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started_at_).count();
    (kind() == Kind::BrowserView ? browser_paint_ : bare_paint_).push_back(ms);
    // Memory is sampled 1.5 s after the first paint, not at the paint itself.
    after(1500, [this] { measure(); });
  }

  void measure() {
    // kB to MiB, e.g. 51200 kB added gives 50.0; the value is negative if the family shrank
    // meanwhile.
    const double added = static_cast<double>(family_pss_kb() - memory_before_) / 1024;
    (kind() == Kind::BrowserView ? browser_memory_ : bare_memory_).push_back(added);
    std::printf("round %d %-12s paint %7.1f ms  +%6.1f MiB\n", round_,
                kind() == Kind::BrowserView ? "browser view" : "bare view",
                (kind() == Kind::BrowserView ? browser_paint_ : bare_paint_).back(), added);
    std::fflush(stdout);
    close_view();
  }

  void close_view() {
    if (kind() == Kind::BrowserView) {
      const shell::AppHandle app = app_;
      const shell::WebviewRef main = app_->webview("main");
      (void)app_->spawn_task([app, main] { (void)browser::run_request(app, main, browser::Close{"browser-bench"}); });
    } else {
      gtk_widget_destroy(bare_);
      bare_ = nullptr;
    }
    // round_ counts both kinds, so rounds_ * 2 rounds in all; after the last one comes the report
    // and the exit.
    if (++round_ < rounds_ * 2) {
      after(200, [this] { settle(); });
      return;
    }
    report();
    app_->request_exit();
  }

  void report() const {
    // Ratios of medians, not medians of per-round ratios.
    const double paint_ratio = median(browser_paint_) / median(bare_paint_);
    const double memory_ratio = median(browser_memory_) / median(bare_memory_);
    std::printf("\n| | Open + Bounds to first paint | memory one view adds (PSS) |\n|---|---|---|\n");
    std::printf("| browser view | %.0f ms | %.1f MiB |\n", median(browser_paint_), median(browser_memory_));
    std::printf("| bare WebKitWebView | %.0f ms | %.1f MiB |\n", median(bare_paint_), median(bare_memory_));
    // The goals in parentheses are fixed text, not computed.
    std::printf("| ratio (goal) | %.2f× (1.2×) | %.2f× (1.1×) |\n", paint_ratio, memory_ratio);
    std::printf("medians of %d rounds each\n", rounds_);
  }

  shell::AppHandle app_;
  const int rounds_;
  // Declared after rounds_, so it is built and listening once the Bench is constructed.
  PageServer server_;
  shell::WindowRef window_;
  GtkWidget* toplevel_ = nullptr;
  GtkWidget* top_layer_ = nullptr;
  // Non-null only between opening and closing a bare round.
  GtkWidget* bare_ = nullptr;
  bool started_ = false;
  int round_ = 0;
  // 0 means settle() has not yet recorded the baseline.
  std::size_t baseline_processes_ = 0;
  long memory_before_ = 0;
  Clock::time_point started_at_;
  std::vector<double> browser_paint_, bare_paint_, browser_memory_, bare_memory_;
  // One entry is added per scheduled step; the vector is never cleared.
  std::vector<shell::Subscription> timers_;
};

}  // namespace

int main(int argc, char** argv) {
  // At least one round; a non-numeric argument gives atoi 0, which becomes 1.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  // The Bench is made in setup, once an AppHandle exists; it lives in main, so report data
  // outlives backend.run.
  std::unique_ptr<Bench> bench;
  shell::AppOptions options;
  options.identifier = "com.norvale.kestrimo.bench";
  options.product_name = "KESTRIMO bench";
  options.web_extensions_dir = KESTRIMO_WEB_EXTENSIONS_DIR;  // the build's copy
  options.package_name = "kestrimo-bench";
  // Serves only the host page; every other embedded path is absent.
  options.embedded_asset = [](std::string_view path) -> std::optional<shell::EmbeddedAsset> {
    if (path != "/index.html") return std::nullopt;
    return shell::EmbeddedAsset{kHostPage, "text/html; charset=utf-8"};
  };
  shell::Handlers handlers;
  handlers.menu = [](const shell::AppHandle&) -> Result<shell::Menu> { return shell::Menu{}; };
  // The host page needs no commands, so every bridge call is rejected.
  handlers.invoke = [](shell::Invocation invocation) { invocation.answer.reject("no commands here"); };
  handlers.setup = [&bench, rounds](const shell::AppHandle& app) {
    bench = std::make_unique<Bench>(app, rounds);
    return bench->start();
  };
  char* program[] = {argv[0], nullptr};
  shell::gtk::GtkBackend backend(1, program);
  const auto status = backend.run(std::move(options), std::move(handlers));
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 1;
  }
  // The exit code is the value the backend's run returns.
  return *status;
}
