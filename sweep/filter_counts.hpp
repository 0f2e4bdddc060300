#pragma once

// Process-wide tallies of the fast sweep's filter work, for benchmarks and diagnostics: read them
// before and after a sweep and take the difference. They never change what a sweep computes.

#include <cstdint>

namespace vpscan {

struct filter_counts {
  std::uint64_t units = 0;         // units (a_0, b_0) swept, seeding included
  std::uint64_t blocks = 0;        // blocks the filter looked at
  std::uint64_t exact_tested = 0;  // of those, blocks that met the exact test against their own slot
  std::uint64_t swept = 0;         // blocks that survived it (swept point by point, or outside the table)
  std::uint64_t points = 0;        // points evaluated in full (the gamma chunks of swept blocks not skipped)
};

// The tallies so far, over every sweep of the process.
filter_counts filter_counts_now();

// Adds one sweeper's tallies (each sweeper adds once, when it is done).
void add_filter_counts(const filter_counts& counts);

// Each field of later minus earlier.
filter_counts operator-(const filter_counts& later, const filter_counts& earlier);

}  // namespace vpscan
