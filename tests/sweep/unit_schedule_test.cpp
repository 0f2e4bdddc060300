// The unit dispenser: every pending unit once, in chunks that shrink.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sweep/unit_schedule.hpp"
#include "sweep/unit_set.hpp"

namespace vpscan {

namespace {

// Drains a dispenser through take_share until it returns an empty chunk, then compares the joined
// chunks with a list built by asking the set about each unit.
TEST(UnitDispenser, HandsOutEveryPendingUnitOnceInShrinkingChunks) {
  unit_set done(1000);
  // Both ends and a neighbouring pair are finished, so 996 units remain, from 1 to 998.
  for (const std::uint64_t u : {0u, 3u, 4u, 999u}) done.insert(u);
  unit_dispenser dispenser(done);
  std::vector<std::uint64_t> all;
  std::size_t previous = SIZE_MAX;
  for (std::vector<std::uint64_t> chunk = dispenser.take_share(3); !chunk.empty(); chunk = dispenser.take_share(3)) {
    EXPECT_LE(chunk.size(), previous);
    previous = chunk.size();
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  // The empty chunk ends the loop before updating previous, so this is the last non-empty chunk's
  // size.
  EXPECT_EQ(previous, 1u);
  std::vector<std::uint64_t> pending;
  for (std::uint64_t u = 0; u < 1000; ++u) {
    if (!done.contains(u)) pending.push_back(u);
  }
  // Vector equality also checks increasing order, so a repeated, missing or misplaced unit fails
  // here.
  EXPECT_EQ(all, pending);
  EXPECT_FALSE(dispenser.next());
}

}  // namespace

}  // namespace vpscan
