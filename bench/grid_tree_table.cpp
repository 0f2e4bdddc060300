// The grid tree's work per grid size, next to the flat engine's, in one run: for each number of
// values per axis and each engine, the process's CPU seconds and wall time, the tree's boxes visited
// and surviving leaves, the blocks that met the exact test, the points evaluated in full, and N^4
// (the blocks of the grid). Each pair of runs must give the same table (checked: a digest of every
// winner's bits).
//
//   grid_tree_table [--moment strict|accurate] [--crossed] [--threads T] [--engines flat,tree,auto]
//                   [--shape TILE,LEAF_AB,LEAF_BETA[,FINE_BETA[,REACH]]] N...
//
// Engines: flat (no tree), tree (the tree forced on, of the given shape or the default one), auto
// (what scans use: the tree where it pays, of the shape chosen for the grid). Prints one Markdown row
// per (N, engine).

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sweep/available_threads.hpp"
#include "sweep/fast_sweep.hpp"
#include "sweep/filter_counts.hpp"
#include "sweep/grid.hpp"
#include "sweep/grid_tree.hpp"

namespace {

using namespace vpscan;

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// FNV-1a over the bits of every filled slot's s, vp and coordinates, and the outside count.
std::uint64_t digest(const sweep_result& result) {
  std::uint64_t h = 1469598103934665603ULL;
  const auto mix = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t k = 0; k < size; ++k) h = (h ^ bytes[k]) * 1099511628211ULL;
  };
  for (std::size_t k = 0; k < result.table.size(); ++k) {
    const s_vp_tp* record = result.table.at(k);
    if (record == nullptr) continue;
    mix(&k, sizeof k);
    const double fields[] = {record->s,       record->vp,      record->a[0],    record->b[0],
                             record->beta[0], record->beta[1], record->gamma[0]};
    mix(fields, sizeof fields);
  }
  mix(&result.out_of_range, sizeof result.out_of_range);
  return h;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: grid_tree_table [--moment strict|accurate] [--crossed] [--threads T] [--engines flat,tree,auto] "
               "[--shape TILE,LEAF_AB,LEAF_BETA[,FINE_BETA[,REACH]]] N...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  moment_mode moment = moment_mode::strict;
  bool crossed = false;
  unsigned threads = available_threads();
  std::vector<std::string> engines{"flat", "tree"};
  tree_shape shape;
  std::vector<std::uint32_t> sizes;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    const auto next = [&]() -> std::string {
      if (k + 1 >= argc) usage();
      return argv[++k];
    };
    if (arg == "--moment") {
      const std::string m = next();
      if (m != "strict" && m != "accurate") usage();
      moment = m == "accurate" ? moment_mode::accurate : moment_mode::strict;
    } else if (arg == "--crossed") {
      crossed = true;
    } else if (arg == "--threads") {
      threads = static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10));
    } else if (arg == "--engines") {
      engines.clear();
      std::string list = next();
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        engines.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (arg == "--shape") {
      unsigned tile = 0, leaf_ab = 0, leaf_beta = 0, fine_beta = 0;
      double reach = 2.0;
      if (std::sscanf(next().c_str(), "%u,%u,%u,%u,%lf", &tile, &leaf_ab, &leaf_beta, &fine_beta, &reach) < 3) usage();
      shape = {tile, leaf_ab, leaf_beta, fine_beta, reach};
    } else if (!arg.empty() && arg[0] != '-') {
      sizes.push_back(static_cast<std::uint32_t>(std::strtoul(arg.c_str(), nullptr, 10)));
    } else {
      usage();
    }
  }
  if (sizes.empty() || threads == 0) usage();
  std::printf(
      "| N | engine | CPU-s | wall s | boxes visited | leaves | units skipped | blocks at the exact test | "
      "points evaluated | N^4 | plan s | wait s | digest |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  int status = 0;
  for (const std::uint32_t n : sizes) {
    const sweep_settings settings = uniform_settings(n, 1000, crossed, moment);
    std::uint64_t first_digest = 0;
    for (std::size_t e = 0; e < engines.size(); ++e) {
      const std::string& engine = engines[e];
      if (engine != "flat" && engine != "tree" && engine != "auto") usage();
      set_tree_policy(engine == "tree"   ? tree_use::always
                      : engine == "auto" ? tree_use::automatic
                                         : tree_use::never,
                      shape);
      const filter_counts filter_before = filter_counts_now();
      const tree_counts tree_before = tree_counts_now();
      const double cpu_before = process_cpu_seconds();
      const auto start = std::chrono::steady_clock::now();
      const sweep_result result = parallel_sweep(settings, threads);
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double cpu = process_cpu_seconds() - cpu_before;
      const filter_counts work = filter_counts_now() - filter_before;
      const tree_counts tree = tree_counts_now();
      const double n4 = static_cast<double>(n) * n * n * n;
      std::printf("| %u | %s | %.2f | %.2f | %.3g | %.3g | %.3g | %.3g | %.3g | %.3g | %.2f | %.2f | %016llx |\n", n,
                  engine.c_str(), cpu, wall, static_cast<double>(tree.nodes - tree_before.nodes),
                  static_cast<double>(tree.leaves - tree_before.leaves),
                  static_cast<double>(tree.skipped_units - tree_before.skipped_units),
                  static_cast<double>(work.exact_tested), static_cast<double>(work.points), n4,
                  1e-9 * static_cast<double>(tree.plan_nanoseconds - tree_before.plan_nanoseconds),
                  1e-9 * static_cast<double>(tree.wait_nanoseconds - tree_before.wait_nanoseconds),
                  static_cast<unsigned long long>(digest(result)));
      std::fflush(stdout);
      if (e == 0) first_digest = digest(result);
      if (digest(result) != first_digest) {
        std::fprintf(stderr, "grid_tree_table: at N = %u the %s engine's table differs from the %s engine's\n", n,
                     engine.c_str(), engines[0].c_str());
        status = 1;
      }
    }
  }
  set_tree_policy(tree_use::automatic);
  return status;
}
