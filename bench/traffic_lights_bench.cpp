// One window-button layout when nothing has moved (the fast path every
// window notification takes), and one that puts a moved button back.
#include <benchmark/benchmark.h>

#include <memory>

#include "chrome/memory/memory_chrome.h"
#include "traffic_lights/controller.h"

namespace {

using kestrimo::chrome::memory::MemoryWindow;
using kestrimo::traffic_lights::Controller;
using kestrimo::traffic_lights::Geometry;

std::shared_ptr<Controller> placed(const std::shared_ptr<MemoryWindow>& window) {
  auto controller = Controller::create(window, Geometry{28.3, 22, 23}, nullptr);
  controller->layout();
  return controller;
}

void LayoutFastPath(benchmark::State& state) {
  auto window = std::make_shared<MemoryWindow>(1440, 900);
  window->scale_factor = 2;
  auto controller = placed(window);
  for (auto _ : state) controller->layout();
  if (window->close->frame_requests != 1) state.SkipWithError("the fast path set a frame");
}
BENCHMARK(LayoutFastPath);

void LayoutPuttingAButtonBack(benchmark::State& state) {
  auto window = std::make_shared<MemoryWindow>(1440, 900);
  auto controller = placed(window);
  const auto before = window->minimize->frame();
  for (auto _ : state) {
    // The button is watched: its move is reported at once, and the layout
    // that answers it puts the button back.
    window->minimize->move_by_toolkit({0, 0, 14, 14});
  }
  if (window->minimize->frame() != before) state.SkipWithError("the button was not put back");
}
BENCHMARK(LayoutPuttingAButtonBack);

}  // namespace

BENCHMARK_MAIN();
