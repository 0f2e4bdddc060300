// The slot table: the first record of the smallest s stays.

#include <gtest/gtest.h>

#include <utility>

#include "sweep/slot_table.hpp"
#include "tests/support/records.hpp"

namespace vpscan {

namespace {

TEST(SlotTable, KeepsTheEarlierRecordOnEqualS) {
  slot_table table(4);
  auto first = record_with_s(0.5);
  const s_vp_tp* first_ptr = first.get();
  EXPECT_TRUE(table.offer(2, std::move(first)));
  EXPECT_FALSE(table.offer(2, record_with_s(0.5)));  // tie: the stored one stays
  EXPECT_EQ(table.at(2), first_ptr);
  EXPECT_FALSE(table.offer(2, record_with_s(0.75)));
  EXPECT_EQ(table.at(2), first_ptr);

  auto smaller = record_with_s(0.25);
  const s_vp_tp* smaller_ptr = smaller.get();
  EXPECT_TRUE(table.offer(2, std::move(smaller)));
  EXPECT_EQ(table.at(2), smaller_ptr);

  // +0 and -0 compare equal: still a tie.
  auto zero = record_with_s(0.0);
  const s_vp_tp* zero_ptr = zero.get();
  EXPECT_TRUE(table.offer(0, std::move(zero)));
  EXPECT_FALSE(table.offer(0, record_with_s(-0.0)));
  EXPECT_EQ(table.at(0), zero_ptr);

  EXPECT_EQ(table.at(1), nullptr);
  EXPECT_EQ(table.at(3), nullptr);
  EXPECT_EQ(table.take(2).get(), smaller_ptr);
  EXPECT_EQ(table.at(2), nullptr);
}

}  // namespace

}  // namespace vpscan
