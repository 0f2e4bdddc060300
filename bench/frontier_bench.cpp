// Speed of the certified frontier search: the window 0:0.0834 of the default frontier at several
// slot counts and tolerances, both pairings, as the plain branch and bound and with the screen and
// cuts of boxes, on every thread this process may run on; one box enclosure, the boxes of bisection
// paths as a search meets them, and one screen of a half. Counters: boxes evaluated, boxes per
// second, the largest gap reached and the slots left open.
// Wall-clock times, and the CPU time of every thread of the process.
// The full goal (1000 slots to 1e-9) takes minutes: run it with vpexplore frontier (docs/performance.md).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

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

// One box bounded again and again: every per-thread memo holds its values after the first.
void box_enclosure(benchmark::State& state) {
  box4 box{{interval{1.3, 1.31}, interval{0.24, 0.25}, interval{0.49, 0.5}, interval{0.5, 0.51}}};
  for (auto _ : state) {
    const box_bounds b = bound_box(box, false);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(box_enclosure);

// Boxes as a search meets them: 200 bisection paths from the whole domain, 44 halvings deep, each
// halving the widest side (the weights' widths counted 1.6 times) and going on with a random half or,
// on every other path, with the half nearer the diagonal theta_a = theta_b, where the search spends
// most of its boxes; both halves of every split are bounded, parent first, so the per-thread memos
// see what they see in a search. Each iteration bounds all 17,600 boxes in full (centre_figures and
// bound_box); items_per_second counts boxes.
std::vector<box4> bisection_boxes() {
  std::vector<box4> boxes;
  std::mt19937_64 rng(12345);
  for (int path = 0; path < 200; ++path) {
    box4 box{{interval{0.0, angle_end}, interval{0.0, angle_end}, interval{0.0, 1.0}, interval{0.0, 1.0}}};
    for (int depth = 0; depth < 44; ++depth) {
      std::size_t k = 0;
      double widest = 0.0;
      for (std::size_t i = 0; i < 4; ++i) {
        const double w = (box.side[i].hi - box.side[i].lo) * (i < 2 ? 1.0 : 1.6);
        if (w > widest) widest = w, k = i;
      }
      const double middle = 0.5 * box.side[k].lo + 0.5 * box.side[k].hi;
      box4 low = box, high = box;
      low.side[k].hi = middle;
      high.side[k].lo = middle;
      boxes.push_back(low);
      boxes.push_back(high);
      if (path % 2 == 0 && k < 2) {
        const double other = 0.5 * box.side[1 - k].lo + 0.5 * box.side[1 - k].hi;
        const double low_middle = 0.5 * low.side[k].lo + 0.5 * low.side[k].hi;
        const double high_middle = 0.5 * high.side[k].lo + 0.5 * high.side[k].hi;
        box = std::fabs(low_middle - other) < std::fabs(high_middle - other) ? low : high;
      } else {
        box = rng() % 2 == 0 ? low : high;
      }
    }
  }
  return boxes;
}

void search_boxes(benchmark::State& state) {
  const std::vector<box4> boxes = bisection_boxes();
  const bool crossed = state.range(0) != 0;
  for (auto _ : state) {
    for (const box4& box : boxes) {
      const box_bounds b = bound_box(box, crossed, centre_figures(box, crossed));
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(boxes.size()));  // items: boxes
}
BENCHMARK(search_boxes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
