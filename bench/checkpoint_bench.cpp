// The cost of one checkpoint save: encoding a scan's state and writing it atomically (temporary
// file, fsync, rename, fsync of the folder), for grids of 400, 1000 and 4000 points per axis with
// half the units finished and a frontier's worth of winners.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "io/atomic_file.hpp"
#include "io/checkpoint.hpp"

namespace vpscan {

namespace {

void checkpoint_save(benchmark::State& state) {
  const auto points = static_cast<std::uint32_t>(state.range(0));
  sweep_state scan(uniform_settings(points, 1000, false, moment_mode::accurate));
  for (std::uint64_t u = 0; u < scan.finished.size(); u += 2) scan.finished.insert(u);
  for (std::size_t k = 0; k < 84; ++k) scan.winners.offer(k, 0.01 * static_cast<double>(k), grid_point{{1, 2, 3, 4, 5}});
  const std::string path = (std::filesystem::temp_directory_path() / "checkpoint_bench.ckpt").string();
  for (auto _ : state) {
    const std::string error = write_file_atomically(path, encode_checkpoint(scan));
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  std::filesystem::remove(path);
  state.counters["bytes"] = static_cast<double>(encode_checkpoint(scan).size());
}
BENCHMARK(checkpoint_save)->Arg(400)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace


}  // namespace vpscan

BENCHMARK_MAIN();
