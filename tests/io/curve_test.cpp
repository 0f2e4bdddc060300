// Curves: the curve of a slot table takes its occupied slots in order.

#include <gtest/gtest.h>

#include <memory>

#include "io/curve.hpp"
#include "sweep/slot_table.hpp"
#include "tests/support/bits.hpp"

namespace vpscan {

namespace {

TEST(Curve, OfATableTakesOccupiedSlotsInOrder) {
  slot_table table(10);
  const s_vp_tp first(0.0, 1.0, 0.0, 0.0, 0.5, false);
  const s_vp_tp second(0.25, 0.75, 0.5, 0.5, 0.5, false);
  // Slot 7 is filled before slot 2, so a curve built in order of insertion would start with
  // `first` and fail below.
  table.offer(7, std::make_unique<s_vp_tp>(first));
  table.offer(2, std::make_unique<s_vp_tp>(second));
  const curve c = curve_of_table(table, "scan", scan_description(2, 10, "direct"));
  // The eight empty slots give no point. The count is asserted first because the lines below index
  // points 0 and 1.
  ASSERT_EQ(c.points.size(), 2u);
  EXPECT_TRUE(same_bits(c.points[0].vp, second.vp) && same_bits(c.points[0].s, second.s));
  EXPECT_TRUE(same_bits(c.points[1].vp, first.vp) && same_bits(c.points[1].s, first.s));
  EXPECT_EQ(c.points[0].slot, 2u);
  EXPECT_EQ(c.points[1].slot, 7u);
  EXPECT_EQ(c.title, "scan");
}

}  // namespace

}  // namespace vpscan
