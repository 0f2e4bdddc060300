/*
 * Holds one set of atomic counters for the whole process. Sweepers add their totals to it, and
 * readers take snapshots whose difference gives the work done in between.
 */
#include "sweep/filter_counts.hpp"

#include <atomic>

namespace vpscan {

namespace {

struct tallies {
  std::atomic<std::uint64_t> units{0}, blocks{0}, exact_tested{0}, swept{0}, points{0};
};

tallies& process_tallies() {
  static tallies t;
  return t;
}

}  // namespace

filter_counts filter_counts_now() {
  const tallies& t = process_tallies();
  // The values are matched to filter_counts by position, and each is loaded separately, so a
  // snapshot taken during an addition can hold only part of it.
  return {t.units.load(), t.blocks.load(), t.exact_tested.load(), t.swept.load(), t.points.load()};
}

void add_filter_counts(const filter_counts& counts) {
  tallies& t = process_tallies();
  // Relaxed order suffices: each addition is atomic and no other data is published through the
  // counters.
  t.units.fetch_add(counts.units, std::memory_order_relaxed);
  t.blocks.fetch_add(counts.blocks, std::memory_order_relaxed);
  t.exact_tested.fetch_add(counts.exact_tested, std::memory_order_relaxed);
  t.swept.fetch_add(counts.swept, std::memory_order_relaxed);
  t.points.fetch_add(counts.points, std::memory_order_relaxed);
}

filter_counts operator-(const filter_counts& later, const filter_counts& earlier) {
  return {later.units - earlier.units, later.blocks - earlier.blocks, later.exact_tested - earlier.exact_tested,
          later.swept - earlier.swept, later.points - earlier.points};
}

}  // namespace vpscan
