// Speed of the certified frontier search: the window 0:0.0834 of the default frontier at several
// slot counts and tolerances, both pairings, as the plain branch and bound and with the screen and
// cuts of boxes, on every thread this process may run on; and one box enclosure and one screen of a
// half. Counters: boxes evaluated, boxes per second, the largest gap reached and the slots left open.
// Wall-clock times, and the CPU time of every thread of the process.
// The full goal (1000 slots to 1e-9) takes minutes: run it with vpexplore frontier (docs/performance.md).

#include <benchmark/benchmark.h>

#include <algorithm>

#include "frontier/frontier_bounds.hpp"
#include "frontier/frontier_search.hpp"
#include "sweep/available_threads.hpp"

namespace vpscan {

namespace {

void frontier_window(benchmark::State& state) {
  frontier_settings settings;
  settings.slots = static_cast<std::size_t>(state.range(0));
  settings.vp_high = 0.0834;
  settings.tolerance = 1.0 / static_cast<double>(state.range(1));
  settings.crossed = state.range(2) != 0;
  settings.screen_and_cut = state.range(3) != 0;
  settings.threads = available_threads();
  double boxes = 0, gap = 0, open = 0;
  for (auto _ : state) {
    const frontier_result result = search_frontier(settings);
    boxes = static_cast<double>(result.boxes);
    gap = 0;
    open = 0;
    for (const frontier_slot& k : result.slots) {
      if (k.status == slot_status::empty) continue;
      gap = std::max(gap, k.gap());
      if (k.status == slot_status::open) ++open;
    }
  }
  state.counters["boxes"] = boxes;
  state.counters["boxes_per_s"] = benchmark::Counter(boxes, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["largest_gap"] = gap;
  state.counters["open_slots"] = open;
}
// (slots, 1 / tolerance, crossed, screened and cut): each case as the plain branch and bound and with
// the screen and the contractors, side by side in one run.
BENCHMARK(frontier_window)
    ->ArgsProduct({{10}, {1000000, 1000000000}, {0}, {0, 1}})
    ->ArgsProduct({{10}, {1000000000}, {1}, {0, 1}})
    ->ArgsProduct({{30}, {1000000000}, {0}, {0, 1}})
    ->ArgsProduct({{100}, {1000000, 1000000000}, {0}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void box_enclosure(benchmark::State& state) {
  box4 box{{interval{1.3, 1.31}, interval{0.24, 0.25}, interval{0.49, 0.5}, interval{0.5, 0.51}}};
  for (auto _ : state) {
    const box_bounds b = bound_box(box, false);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(box_enclosure);

// The screen of a half of the box above: its centre's figures and the box's own gradients.
void half_screen(benchmark::State& state) {
  const box4 box{{interval{1.3, 1.31}, interval{0.24, 0.25}, interval{0.49, 0.5}, interval{0.5, 0.51}}};
  const box_bounds outer = bound_box(box, false);
  box4 half = box;
  half.side[0].hi = 1.305;
  for (auto _ : state) {
    const box_bounds b = bound_box_within(half, false, centre_figures(half, false), outer);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(half_screen);

}  // namespace

}  // namespace vpscan

BENCHMARK_MAIN();
