// How closely a window follows the pointer in an edge resize: KESTRIMO's
// own resize (the pointer monitor moving the frame on every drag event)
// side by side with the window manager's (gtk_window_begin_resize_drag),
// on the same window in the same run, under a private Xvfb with openbox.
//
// Each iteration presses on the window's right edge through XTest, starts
// the resize one way or the other, moves the pointer 1 px every 4 ms for
// 240 steps, and counts the window sizes the application saw (its configure
// events) during the drag. Reported per second of dragging: `sizes`, the
// rate the window followed; `lag_ms`, from the last pointer step until the
// window had the final size.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "desktop_chrome/edge_resize.h"
#include "display_session.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/shell.h"
#include "xtest_pointer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kestrimo::shell::AppHandle;
using kestrimo::shell::WindowRef;

constexpr int kSteps = 240;
constexpr auto kStepInterval = 4ms;
constexpr double kStartWidth = 1100;

void spin_until(Clock::time_point until) {
  while (Clock::now() < until) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(200us);
  }
}

template <class Done>
bool spin_until(Done done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(200us);
  }
  return true;
}

struct Bench {
  AppHandle app;
  WindowRef window;
  int sizes_seen = 0;
  double last_width = 0;
};
Bench* bench = nullptr;

struct Drag {
  double seconds = 0;  // from the first pointer step to the last
  int sizes = 0;       // window sizes seen meanwhile
  double lag_ms = 0;   // from the last step until the window had the final size
};

// One drag of the right edge; `start` begins the resize once the button is
// down.
Drag drag(benchmark::State& state, const std::function<void()>& start) {
  auto frame = *bench->window->frame();
  const int y = static_cast<int>(frame.y + frame.height / 2);
  int x = static_cast<int>(frame.x + frame.width - 3);
  kestrimo::bench::move_pointer(x, y);
  kestrimo::bench::press_primary();
  // The shell has seen the press once the pointer reports the button down.
  spin_until([] { return bench->app->pointer_state()->left_pressed; }, 5000ms);
  spin_until(Clock::now() + 50ms);
  start();
  spin_until(Clock::now() + 50ms);

  bench->sizes_seen = 0;
  const auto first = Clock::now();
  auto next = first;
  for (int step = 0; step < kSteps; ++step) {
    kestrimo::bench::move_pointer(++x, y);
    next += kStepInterval;
    spin_until(next);
  }
  const auto last = Clock::now();
  const double wanted = frame.width + kSteps;
  const bool reached = spin_until([&] { return bench->last_width == wanted; }, 5000ms);
  const auto settled = Clock::now();
  kestrimo::bench::release_primary();
  spin_until(Clock::now() + 100ms);
  if (!reached) state.SkipWithError("the window did not reach the pointer");
  const Drag result{std::chrono::duration<double>(last - first).count(), bench->sizes_seen,
                    std::chrono::duration<double, std::milli>(settled - last).count()};

  // Back to the start for the next round.
  (void)bench->window->set_frame({frame.x, frame.y, kStartWidth, frame.height});
  spin_until([&] { return bench->last_width == kStartWidth; }, 5000ms);
  return result;
}

// Drags once per iteration; `sizes` per second of dragging, `lag_ms` per drag.
void run_drags(benchmark::State& state, const std::function<void()>& start) {
  int sizes = 0;
  double lag_ms = 0;
  for (auto _ : state) {
    const Drag one = drag(state, start);
    state.SetIterationTime(one.seconds);
    sizes += one.sizes;
    lag_ms += one.lag_ms;
  }
  state.counters["sizes"] = benchmark::Counter(sizes, benchmark::Counter::kIsRate);
  state.counters["lag_ms"] = benchmark::Counter(lag_ms, benchmark::Counter::kAvgIterations);
}

void NativeEdgeResize(benchmark::State& state) {
  run_drags(state, [] {
    kestrimo::desktop_chrome::begin_resize(bench->app, bench->window, kestrimo::desktop_chrome::Edge::East);
  });
}

void WindowManagerEdgeResize(benchmark::State& state) {
  run_drags(state, [] { (void)bench->window->begin_resize_drag(kestrimo::shell::WindowEdge::East); });
}

kestrimo::Status run_benchmarks(const AppHandle& app) {
  kestrimo::shell::WindowOptions options;
  options.label = "main";
  options.title = "KESTRIMO";
  options.size = {kStartWidth, 700};
  options.min_size = {400, 300};
  options.position = kestrimo::shell::Point{100, 100};
  // As KESTRIMO's main window: no title bar, the page up to the top edge.
  options.overlay_title_bar = true;
  options.title_hidden = true;
  options.transparent = true;
  kestrimo::shell::WebviewOptions webview;
  webview.label = "main";
  webview.url = "about:blank";
  auto window = app->create_window(options, webview);
  if (!window) return kestrimo::fail(window.error());
  Bench state{app, *window};
  bench = &state;
  auto events = (*window)->subscribe([](const kestrimo::shell::WindowEvent& event) {
    if (event.kind != kestrimo::shell::WindowEvent::Kind::Resized) return;
    ++bench->sizes_seen;
    bench->last_width = bench->window->frame()->width;
  });
  (void)(*window)->show();
  spin_until([&] { return (*window)->state()->visible; }, 10000ms);
  spin_until(Clock::now() + 500ms);
  bench->last_width = (*window)->frame()->width;
  kestrimo::desktop_chrome::install_resize_monitor(app);

  benchmark::RunSpecifiedBenchmarks();
  bench = nullptr;
  app->request_exit();
  return kestrimo::ok();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kestrimo::gtk_test::ensure_display_session();
  BENCHMARK(NativeEdgeResize)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  BENCHMARK(WindowManagerEdgeResize)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

  kestrimo::shell::gtk::GtkBackend backend(1, argv);
  kestrimo::shell::Handlers handlers;
  handlers.setup = run_benchmarks;
  kestrimo::shell::AppOptions options;
  options.identifier = "com.norvale.kestrimo.bench";
  options.product_name = "KESTRIMO";
  options.package_name = "kestrimo";
  auto status = backend.run(options, handlers);
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 1;
  }
  benchmark::Shutdown();
  return *status;
}
