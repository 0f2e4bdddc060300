// The memory estimate of a scan: its finished units cost the same whatever the grid's size.

#include <gtest/gtest.h>

#include <cstdint>

#include "sweep/memory_need.hpp"
#include "sweep/grid.hpp"

namespace vpscan {

namespace {

// A grid of 10^10 units (a listing of about 100 KB) needs what one of 10^4 units with the same
// table needs, a few MB, on any thread count, checkpointed and resumed or not.
TEST(MemoryNeed, FinishedUnitsDoNotGrowWithTheGrid) {
  sweep_settings small = uniform_settings(2, 1000, false, moment_mode::strict);
  small.axes[axis_a_0].count = 100, small.axes[axis_b_0].count = 100;
  sweep_settings huge = small;
  huge.axes[axis_a_0].count = 100000, huge.axes[axis_b_0].count = 100000;
  for (const unsigned threads : {1u, 15u}) {
    for (const bool saved : {false, true}) {
      const memory_amount a = scan_memory_need(small, threads, saved, saved), b = scan_memory_need(huge, threads, saved, saved);
      EXPECT_EQ(b.resident, a.resident) << threads << " threads";
      EXPECT_EQ(b.address_space, a.address_space) << threads << " threads";
      EXPECT_LT(b.resident, std::uint64_t{16} << 20) << threads << " threads";
    }
  }
}

}  // namespace

}  // namespace vpscan
