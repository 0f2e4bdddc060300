// Speed of the sweep engines: the reference engine on one outer step, the fast engine on the full
// default grid (both pairings, both moment modes), a zoomed scan against the full box, the parallel
// engine by thread count up to the threads this process may run on (with the filter's tallies,
// blocks that met the exact test and blocks swept, as counters) next to the machine's ceiling
// (as many independent one-thread sweeps at once), the
// block filter kernel and the evaluation of many single points. All times are wall-clock;
// bench/ratios.py turns one run into the headline ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "model/point_array.hpp"
#include "sweep/available_threads.hpp"
#include "sweep/fast_sweep.hpp"
#include "sweep/filter_counts.hpp"
#include "sweep/grid_tree.hpp"
#include "sweep/grid.hpp"
#include "sweep/kernels/block_filter.hpp"
#include "sweep/kernels/coarse_grid.hpp"
#include "sweep/reference_sweep.hpp"
#include "sweep/sweep_axes.hpp"
#include "sweep/unit_terms.hpp"

namespace vpscan {

namespace {

constexpr std::uint32_t default_points = 100;
constexpr std::size_t default_slots = 1000;

// points^5 as a double, the number of grid points of a full sweep.
double grid_size(std::uint32_t points) {
  const double n = static_cast<double>(points);
  return n * n * n * n * n;
}

// Keeps the sweep's result observable so that no part of it is optimized away.
void keep(const sweep_result& result) {
  std::uint64_t out_of_range = result.out_of_range;
  benchmark::DoNotOptimize(out_of_range);
  const s_vp_tp* first = result.table.at(0);
  benchmark::DoNotOptimize(first);
}

// Thread counts 1, 2, 4, ... below the threads this process may run on, then that number itself.
void up_to_available_threads(benchmark::internal::Benchmark* bench) {
  const unsigned most = available_threads();
  for (unsigned threads = 1; threads < most; threads *= 2) bench->Arg(threads);
  bench->Arg(most);
}

// One thread, then the threads this process may run on (when more than one).
void one_and_available_threads(benchmark::internal::Benchmark* bench) {
  bench->Arg(1);
  if (available_threads() > 1) bench->Arg(available_threads());
}

// The reference engine on the single outer step i0 = 50 of the default grid (points^4 = 10^8 points).
// projected_full_sweep_s is the step's time times the number of outer steps: the literal sweep's
// whole-grid time, every outer step costing the same (each evaluates every point in full). One step
// takes 7 to 15 s, so it is timed once.
void reference_one_step(benchmark::State& state) {
  const sweep_settings settings = uniform_settings(default_points, default_slots, state.range(0) != 0);
  const std::uint32_t i0 = default_points / 2;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    keep(reference_sweep(settings, i0, i0 + 1, {}));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double step_points = grid_size(default_points) / default_points;
  const double per_iteration = seconds / static_cast<double>(state.iterations());
  state.counters["points_per_second"] = step_points / per_iteration;
  state.counters["projected_full_sweep_s"] = per_iteration * default_points;
}
BENCHMARK(reference_one_step)
    ->ArgName("crossed")
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The filter's tallies per iteration, as counters: blocks that met the exact test and blocks swept.
void count_filter_work(benchmark::State& state, const filter_counts& before) {
  const filter_counts work = filter_counts_now() - before;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["exact_tested"] = static_cast<double>(work.exact_tested) / iterations;
  state.counters["swept"] = static_cast<double>(work.swept) / iterations;
}

// The fast engine on one thread over the full default grid.
void fast_full_sweep(benchmark::State& state) {
  const sweep_settings settings = uniform_settings(default_points, default_slots, state.range(0) != 0,
                                                   state.range(1) != 0 ? moment_mode::accurate : moment_mode::strict);
  const filter_counts before = filter_counts_now();
  for (auto _ : state) keep(fast_sweep(settings, {}));
  count_filter_work(state, before);
  state.counters["points_per_second"] =
      benchmark::Counter(grid_size(default_points), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(fast_full_sweep)
    ->ArgNames({"crossed", "accurate"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Repetitions(7)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The parallel engine at `points` values per axis on range(0) threads; CPU time is the process's.
void parallel_scan(benchmark::State& state, std::uint32_t points) {
  const sweep_settings settings = uniform_settings(points, default_slots);
  const auto threads = static_cast<unsigned>(state.range(0));
  const filter_counts before = filter_counts_now();
  for (auto _ : state) keep(parallel_sweep(settings, threads));
  count_filter_work(state, before);
  state.counters["points_per_second"] =
      benchmark::Counter(grid_size(points), benchmark::Counter::kIsIterationInvariantRate);
}

// The fast engine with the grid tree (tree 1) and without (tree 0), side by side in one run, at
// `points` values per axis on all available threads, strict (accurate 0) or accurate moments: CPU
// time is the process's; the tree's tallies (nodes visited, surviving leaves, blocks it dropped,
// units it skipped) and the filter's, per run, beside N^4.
void tree_scan(benchmark::State& state) {
  const auto points = static_cast<std::uint32_t>(state.range(0));
  const sweep_settings settings = uniform_settings(points, default_slots, false,
                                                   state.range(2) != 0 ? moment_mode::accurate : moment_mode::strict);
  set_tree_policy(state.range(1) != 0 ? tree_use::always : tree_use::never);
  const filter_counts before = filter_counts_now();
  const tree_counts tree_before = tree_counts_now();
  for (auto _ : state) keep(parallel_sweep(settings, available_threads()));
  set_tree_policy(tree_use::automatic);
  count_filter_work(state, before);
  const tree_counts after = tree_counts_now();
  const double iterations = static_cast<double>(state.iterations());
  state.counters["nodes"] = static_cast<double>(after.nodes - tree_before.nodes) / iterations;
  state.counters["leaves"] = static_cast<double>(after.leaves - tree_before.leaves) / iterations;
  state.counters["dropped"] = static_cast<double>(after.dropped_blocks - tree_before.dropped_blocks) / iterations;
  state.counters["skipped_units"] = static_cast<double>(after.skipped_units - tree_before.skipped_units) / iterations;
  state.counters["plan_s"] = static_cast<double>(after.plan_nanoseconds - tree_before.plan_nanoseconds) * 1e-9 / iterations;
  state.counters["wait_s"] = static_cast<double>(after.wait_nanoseconds - tree_before.wait_nanoseconds) * 1e-9 / iterations;
  state.counters["blocks"] = static_cast<double>(points) * points * points * points;
}
BENCHMARK(tree_scan)
    ->ArgNames({"points", "tree", "accurate"})
    ->Args({400, 0, 0})
    ->Args({400, 1, 0})
    ->Args({400, 0, 1})
    ->Args({400, 1, 1})
    ->Args({1000, 0, 0})
    ->Args({1000, 1, 0})
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);

// 200 values per axis (3.2e11 points) on 1, 2, 4, ... and all available threads.
void parallel_sweep_200(benchmark::State& state) { parallel_scan(state, 200); }
BENCHMARK(parallel_sweep_200)
    ->ArgName("threads")
    ->Apply(up_to_available_threads)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);

// 400 values per axis (1.0e13 points) on all available threads.
void parallel_sweep_400(benchmark::State& state) { parallel_scan(state, 400); }
BENCHMARK(parallel_sweep_400)
    ->ArgName("threads")
    ->Arg(static_cast<std::int64_t>(available_threads()))
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);

// The machine's own ceiling: range(0) independent one-thread sweeps at 200 values per axis, run at
// once on their own threads, each with its own table. With one per available thread, the wall time
// against one alone is the best any scan on all those threads could do here.
void independent_sweeps_200(benchmark::State& state) {
  const sweep_settings settings = uniform_settings(200, default_slots);
  const auto runs = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> pool;
    for (std::size_t r = 0; r < runs; ++r) pool.emplace_back([&] { keep(fast_sweep(settings, {})); });
    for (std::thread& thread : pool) thread.join();
  }
}
BENCHMARK(independent_sweeps_200)
    ->ArgName("runs")
    ->Apply(one_and_available_threads)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond);

// A zoomed scan against the full box at the same grid size (60 values per axis, 7.8e8 points, one
// thread): 0 the full box; 1 the box where the frontier ends (a_0 and b_0 in [0.45, 0.95], beta_0,
// beta_1 and gamma_0 in [0.4, 0.6]); 2 that box with the 1000 slots over vp in [0.07, 0.0834]; 3 the
// full box with slots as narrow as 2's over [0, 1] (74627). Compare ns_per_point.
void zoomed_sweep(benchmark::State& state) {
  constexpr std::uint32_t points = 60;
  sweep_settings settings = uniform_settings(points, default_slots);
  if (state.range(0) == 1 || state.range(0) == 2) {
    settings.axes[axis_a_0] = settings.axes[axis_b_0] = {0.45, 0.95, points};
    settings.axes[axis_beta_0] = settings.axes[axis_beta_1] = settings.axes[axis_gamma_0] = {0.4, 0.6, points};
  }
  if (state.range(0) == 2) settings.vp_lo = 0.07, settings.vp_hi = 0.0834;
  if (state.range(0) == 3) settings.slots = 74627;
  for (auto _ : state) keep(fast_sweep(settings, {}));
  const auto size = static_cast<double>(grid_size(settings));
  state.counters["points_per_second"] = benchmark::Counter(size, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns_per_point"] =
      benchmark::Counter(size * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(zoomed_sweep)
    ->ArgName("zoom")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Many single points, as `vpexplore point -` evaluates them: 10^6 records from a batch of inputs,
// on one thread (the evaluation alone; reading and printing are timed by bench/ratios.py).
void point_batch(benchmark::State& state) {
  constexpr std::size_t count = 1000000;
  std::vector<model_point> points(count);
  std::uint64_t x = 88172645463325252u;  // xorshift: a fixed spread of inputs in [0, 1)
  const auto next = [&x] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<double>(x >> 11) * 0x1p-53;
  };
  for (model_point& p : points) p = {next(), next(), next(), next(), next()};
  std::vector<s_vp_tp> records;
  const moment_mode mode = state.range(0) != 0 ? moment_mode::accurate : moment_mode::strict;
  for (auto _ : state) {
    evaluate_points(points, false, mode, records);
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["points_per_second"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(point_batch)
    ->ArgName("accurate")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Real units of the default grid against the final best s of its sweep, so that both the envelope
// test and the per-slot test do the work they do in a sweep.
struct filter_fixture {
  static constexpr std::size_t units = 64;

  sweep_settings settings = uniform_settings(default_points, default_slots);
  sweep_axes axes{settings};
  std::vector<double> best_s;
  std::vector<unit_terms> terms{units};
  std::vector<coarse_unit> coarse{units};
  std::vector<block_index> out;

  filter_fixture() : out(default_points) {
    const sweep_result result = fast_sweep(settings, nullptr);
    best_s.assign(settings.slots + 1, std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < settings.slots; ++k) {
      if (const s_vp_tp* r = result.table.at(k)) best_s[k] = r->s;
    }
    best_s[settings.slots] = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t u = 0; u < units; ++u) {
      const std::uint32_t i0 = static_cast<std::uint32_t>((u * 37) % default_points);
      const std::uint32_t i1 = static_cast<std::uint32_t>((u * 61 + 11) % default_points);
      terms[u].build(axes.a_0[i0], axes.b_0[i1], settings, axes);
      coarse[u].prepare(terms[u].bound_terms0(), terms[u].bound_terms1(), slot_window_of(settings));
      coarse[u].use(envelope_of(best_s_array(best_s), settings.slots, envelope_segments(), coarse[u].first_position(),
                                coarse[u].last_position()));
    }
  }
};

using filter_kernel = filter_progress (*)(const block_grid&, std::size_t, std::size_t, best_s_view, std::size_t,
                                          block_index*);

// Blocks per second of one kernel over the fixture's units, with the share of blocks that survive.
void run_filter(benchmark::State& state, filter_kernel kernel) {
  static const filter_fixture fixture;
  std::vector<block_index> out(default_points);
  std::size_t survivors = 0;
  const std::size_t n = default_points;
  const best_s_array best(fixture.best_s);
  for (auto _ : state) {
    survivors = 0;
    for (std::size_t u = 0; u < filter_fixture::units; ++u) {
      const block_grid grid = fixture.terms[u].grid(fixture.coarse[u].grid(), slot_window_of(fixture.settings));
      for (std::size_t row = 0; row < n;) {
        const filter_progress found = kernel(grid, row, n, best, fixture.settings.slots, out.data());
        survivors += found.survivors;
        row = found.next_row;
        benchmark::DoNotOptimize(out.data());
      }
    }
    benchmark::ClobberMemory();
  }
  const double blocks = static_cast<double>(filter_fixture::units * n * n);
  state.counters["blocks_per_second"] = benchmark::Counter(blocks, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["surviving_share"] = static_cast<double>(survivors) / blocks;
}

void block_filter_vector(benchmark::State& state) { run_filter(state, surviving_blocks); }
void block_filter_scalar(benchmark::State& state) { run_filter(state, surviving_blocks_scalar); }
BENCHMARK(block_filter_vector)->Repetitions(5)->UseRealTime();
BENCHMARK(block_filter_scalar)->Repetitions(5)->UseRealTime();

}  // namespace


}  // namespace vpscan

BENCHMARK_MAIN();
