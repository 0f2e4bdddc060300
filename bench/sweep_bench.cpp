// Speed of the sweep engines: the reference engine on one outer step, the fast engine on the full
// default grid (both pairings, both moment modes), the parallel engine by thread count, and the
// block filter kernel. All times are wall-clock; bench/ratios.sh turns one run into the headline ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "driver/block_filter.hpp"
#include "driver/fast_sweep.hpp"
#include "driver/grid.hpp"
#include "driver/reference_sweep.hpp"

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

// The reference engine on the single outer step i0 = 50 of the default grid (points^4 = 10^8 points).
// projected_full_sweep_s is the step's time times the number of outer steps: the literal sweep's
// whole-grid time, every outer step costing the same (each evaluates every point in full). One step
// takes 7 to 15 s, so it is timed once.
void reference_one_step(benchmark::State& state) {
  const sweep_settings settings{default_points, default_slots, state.range(0) != 0, moment_mode::strict};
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

// The fast engine on one thread over the full default grid.
void fast_full_sweep(benchmark::State& state) {
  const sweep_settings settings{default_points, default_slots, state.range(0) != 0,
                                state.range(1) != 0 ? moment_mode::accurate : moment_mode::strict};
  for (auto _ : state) keep(fast_sweep(settings, {}));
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

// The parallel engine at 200 values per axis (3.2e11 points) on 1, 2, 4 and 8 threads.
void parallel_sweep_200(benchmark::State& state) {
  constexpr std::uint32_t points = 200;
  const sweep_settings settings{points, default_slots, false, moment_mode::strict};
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) keep(parallel_sweep(settings, threads));
  state.counters["points_per_second"] =
      benchmark::Counter(grid_size(points), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(parallel_sweep_200)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A synthetic stretch of block rows for the block filter: component-1 arrays of one row length,
// several component-0 settings, and a slot table whose first 84 slots are occupied (as on the grid).
// The values put every vp in the occupied slots and the bounds around the slots' best s, so that
// both the envelope test and the per-slot test do real work.
struct filter_fixture {
  static constexpr std::size_t slots = default_slots;
  static constexpr std::size_t occupied = 84;
  static constexpr std::size_t rows = 64;

  std::size_t count;
  std::vector<double> p1, c1, bound1, cos1, sin1;
  std::vector<double> best_s;
  std::vector<block_row> row;
  std::vector<std::uint32_t> out;

  // Deterministic values in [0, 1): the fractional parts of k times the golden ratio.
  static double spread(std::size_t k) {
    const double x = static_cast<double>(k) * 0.6180339887498949;
    return x - std::floor(x);
  }

  explicit filter_fixture(std::size_t n) : count(n), out(n) {
    const std::size_t padded = (n + 15) / 16 * 16;
    p1.resize(padded), c1.resize(padded), bound1.resize(padded), cos1.resize(padded), sin1.resize(padded);
    for (std::size_t j = 0; j < padded; ++j) {
      p1[j] = 0.04 * spread(5 * j + 1);
      c1[j] = 0.02 * spread(5 * j + 2);
      bound1[j] = 0.15 + 0.1 * spread(5 * j + 3);
      cos1[j] = 0.4 * spread(5 * j + 4) - 0.2;
      sin1[j] = 0.3 * spread(5 * j + 5);
    }
    best_s.assign(slots + 1, std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < occupied; ++k) best_s[k] = 0.01 + 0.02 * static_cast<double>(k) / occupied;
    best_s[slots] = std::numeric_limits<double>::quiet_NaN();
    const best_envelope envelope = envelope_of(best_s.data(), slots);
    for (std::size_t r = 0; r < rows; ++r) {
      row.push_back(block_row{0.04 * spread(7 * r + 1), 0.1 * spread(7 * r + 2), 0.4 * spread(7 * r + 3) - 0.2,
                              0.3 * spread(7 * r + 4), p1.data(), c1.data(), bound1.data(), cos1.data(),
                              sin1.data(), n, envelope});
    }
  }
};

using filter_kernel = std::size_t (*)(const block_row&, const double*, std::size_t, std::uint32_t*);

// Blocks per second of one kernel over the fixture's rows, with the share of blocks that survive.
void run_filter(benchmark::State& state, filter_kernel kernel) {
  filter_fixture fixture(static_cast<std::size_t>(state.range(0)));
  std::size_t survivors = 0;
  for (auto _ : state) {
    survivors = 0;
    for (const block_row& row : fixture.row) {
      survivors += kernel(row, fixture.best_s.data(), filter_fixture::slots, fixture.out.data());
      benchmark::DoNotOptimize(fixture.out.data());
    }
    benchmark::ClobberMemory();
  }
  const double blocks = static_cast<double>(filter_fixture::rows * fixture.count);
  state.counters["blocks_per_second"] = benchmark::Counter(blocks, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["surviving_share"] = static_cast<double>(survivors) / blocks;
}

void block_filter_vector(benchmark::State& state) { run_filter(state, surviving_blocks); }
void block_filter_scalar(benchmark::State& state) { run_filter(state, surviving_blocks_scalar); }
BENCHMARK(block_filter_vector)->ArgName("count")->Arg(100)->Arg(200)->Repetitions(5)->UseRealTime();
BENCHMARK(block_filter_scalar)->ArgName("count")->Arg(100)->Arg(200)->Repetitions(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
