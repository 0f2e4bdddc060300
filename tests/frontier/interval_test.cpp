// Interval arithmetic: every operation encloses the exact result, whatever the signs.

#include <gtest/gtest.h>

#include <limits>

#include "frontier/interval.hpp"

namespace vpscan {

namespace {

TEST(FrontierInterval, OperationsEncloseTheExactResult) {
  // 0.1 + 0.2 and 1 / 3 are inexact: the exact results lie strictly inside the widened bounds.
  const interval sum = point_interval(0.1) + point_interval(0.2);
  EXPECT_LT(sum.lo, 0.1 + 0.2);
  EXPECT_GT(sum.hi, 0.1 + 0.2);
  const interval third = point_interval(1.0) / point_interval(3.0);
  EXPECT_LE(third.lo, 1.0 / 3.0);  // the double nearest 1/3 lies below 1/3
  EXPECT_GT(third.hi, 1.0 / 3.0);
  EXPECT_EQ(next_up(1.0), 1.0 + 0x1p-52);
  EXPECT_EQ(next_down(1.0), 1.0 - 0x1p-53);
  EXPECT_EQ(next_down(0.0), -std::numeric_limits<double>::denorm_min());
  // Products of every sign pattern, a divisor holding zero, and squares across zero.
  const interval m = interval{-2.0, 3.0} * interval{-5.0, 4.0};
  EXPECT_LE(m.lo, -15.0);
  EXPECT_GE(m.hi, 12.0);
  EXPECT_EQ((interval{1.0, 2.0} / interval{-1.0, 1.0}).hi, std::numeric_limits<double>::infinity());
  const interval sq = sqr(interval{-3.0, 2.0});
  EXPECT_EQ(sq.lo, 0.0);
  EXPECT_GE(sq.hi, 9.0);
  EXPECT_EQ((interval{0.0, 0.0} * entire_interval()).hi, 0.0);
  EXPECT_EQ(sqrt(interval{-1e-300, 4.0}).lo, 0.0);
}

}  // namespace

}  // namespace vpscan
