// Grid settings: the values along an axis and the size of a grid.

#include <gtest/gtest.h>

#include <cstdint>

#include "sweep/grid.hpp"
#include "tests/support/bits.hpp"

namespace vpscan {

namespace {

// Checks axis_value against exact quotients on the unit axis, then its ends and order on uneven
// ranges, and last grid_size, the product of the five counts, held at UINT64_MAX when it
// overflows.
TEST(AxisValue, EndsAreExactValuesNeverDecreaseAndTheUnitAxisIsTheIndexQuotient) {
  for (const std::uint32_t count : {2u, 3u, 7u, 99u, 100u, 1001u}) {
    for (std::uint32_t i = 0; i < count; ++i) {
      // The divisor is zero for a count of 1, so counts here start at 2; a count of 3 gives 0, 0.5
      // and 1.
      const double q = static_cast<double>(i) / static_cast<double>(count - 1);
      ASSERT_EQ(bits(axis_value({0.0, 1.0, count}, i)), bits(q)) << i << " of " << count;
    }
  }
  const axis_range ranges[] = {{0.2, 0.6, 7},
                               {0.0, 0.1, 1000},
                               {0.1, 0.3, 3},
                               {0.3, 0.3, 4},
                               {1e-9, 1.0, 33},
                               {0.0, 1e-300, 5},
                               {0.123456789, 0.987654321, 12345}};
  for (const axis_range& r : ranges) {
    EXPECT_EQ(axis_value(r, 0), r.lo);
    EXPECT_EQ(axis_value(r, r.count - 1), r.hi);
    for (std::uint32_t i = 1; i < r.count; ++i) {
      // Equal neighbours are allowed, since the range from 0.3 to 0.3 repeats one value four
      // times.
      ASSERT_LE(axis_value(r, i - 1), axis_value(r, i)) << r.lo << ":" << r.hi << ":" << r.count << " at " << i;
      ASSERT_LE(axis_value(r, i), r.hi);
    }
  }
  EXPECT_EQ(axis_value({0.25, 0.25, 1}, 0), 0.25);  // a fixed axis
  // 100^5 is 10^10, already too large for 32 bits.
  EXPECT_EQ(grid_size(uniform_settings(100, 1000)), std::uint64_t{10000000000});
  sweep_settings uneven = uniform_settings(1, 10);
  // The other three axes keep one point each, so the size is 3 * 7 = 21.
  uneven.axes[axis_b_0].count = 3, uneven.axes[axis_gamma_0].count = 7;
  EXPECT_EQ(grid_size(uneven), 21u);
  EXPECT_EQ(grid_size(uniform_settings(100000, 10)), UINT64_MAX);  // 10^25 does not fit
}

}  // namespace

}  // namespace vpscan
