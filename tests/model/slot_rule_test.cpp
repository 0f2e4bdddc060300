// The slot rule: vp * (slots - 1) + 0.5 in double precision, truncated toward zero, and its window form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "model/slot_rule.hpp"

namespace vpscan {

namespace {

struct slot_case {
  const char* why;
  double vp;
  std::size_t slots;
  // Empty when vp falls outside the table; it never compares equal to slot 0.
  std::optional<std::size_t> slot;
};

// Truncation toward zero makes slot 0 wider than the others: with 3 slots, -0.7 gives -1.4 + 0.5 =
// -0.9 and lands in slot 0, while -0.75 gives exactly -1 and is outside.
TEST(SlotIndex, RoundsHalvesUpAndKeepsResiduesAroundZeroInSlotZero) {
  // This is 0.25 - 2^-55. Times 2 and plus 0.5 it is 1 - 2^-54, halfway between two doubles, and
  // the tie goes to the even one, 1.0. One ulp lower the sum is 1 - 2^-53, which is representable
  // and truncates to 0.
  const double below_quarter = std::nextafter(0.25, 0.0);
  const slot_case cases[] = {
      {"exact half goes up: 0.25 * 2 = 0.5", 0.25, 3, 1},
      {"exact half goes up: 0.375 * 4 = 1.5", 0.375, 5, 2},
      {"exact half goes up: (40.5 / 1024) * 1024 = 40.5", 40.5 / 1024.0, 1025, 41},
      {"just below a half, but the + 0.5 rounds to 1.0", below_quarter, 3, 1},
      {"two ulps below a half stays down", std::nextafter(below_quarter, 0.0), 3, 0},
      {"0 to slot 0", 0.0, 1000, 0},
      {"-0 to slot 0", -0.0, 1000, 0},
      {"positive residue to slot 0", 1.4e-17, 1000, 0},
      {"negative residue to slot 0", -1.4e-17, 1000, 0},
      {"negative position above -1 truncates to 0", -0.7, 3, 0},
      {"1/12 on the program's table", 1.0 / 12.0, 1000, 83},
      {"top of the table", 1.0, 3, 2},
      {"single slot takes everything below 1", 0.9, 1, 0},
      {"position -1 is outside", -0.75, 3, std::nullopt},
      {"position = slots is outside", 1.25, 3, std::nullopt},
      {"far above", 1e300, 1000, std::nullopt},
      {"NaN is outside", std::numeric_limits<double>::quiet_NaN(), 1000, std::nullopt},
      {"+inf is outside", std::numeric_limits<double>::infinity(), 1000, std::nullopt},
      {"-inf is outside", -std::numeric_limits<double>::infinity(), 1000, std::nullopt},
  };
  for (const slot_case& c : cases) {
    EXPECT_EQ(slot_index(c.vp, c.slots), c.slot) << c.why;
  }
}

// Both overloads are checked against the rule written out here, then other windows against fixed
// slots.
TEST(SlotIndex, WindowMapsItsEndsToTheFirstAndLastSlotAndIsTheDefaultRuleOnZeroToOne) {
  // On [0, 1] the window rule is vp * (M - 1) + 0.5, truncated, bit for bit.
  const double probes[] = {0.0,        -0.0, 1.4e-17, -1.4e-17, 0.25, std::nextafter(0.25, 0.0),
                           1.0 / 12.0, 0.5,  1.0,     -0.7,     1.25, std::numeric_limits<double>::quiet_NaN()};
  for (const std::size_t slots : {std::size_t{1}, std::size_t{3}, std::size_t{1000}, std::size_t{1025}}) {
    for (const double vp : probes) {
      const double whole = std::trunc(vp * static_cast<double>(slots - 1) + 0.5);
      // The range is tested before the cast because converting NaN or an out-of-range double to an
      // integer is undefined. NaN fails both comparisons, and a truncated -0.0 passes >= 0.0 and
      // becomes slot 0.
      const std::optional<std::size_t> plain = whole >= 0.0 && whole < static_cast<double>(slots)
                                                   ? std::optional{static_cast<std::size_t>(whole)}
                                                   : std::nullopt;
      EXPECT_EQ(slot_index(vp, slot_window_of(slots, 0.0, 1.0)), plain) << vp << " in " << slots;
      EXPECT_EQ(slot_index(vp, slots), plain) << vp << " in " << slots;
    }
  }
  struct window_case {
    const char* why;
    double vp, lo, hi;
    std::size_t slots;
    std::optional<std::size_t> slot;
  };
  // With 5 slots on [0.02, 0.06] the slots are 0.01 apart. 0.0151 is 0.49 steps below lo, so -0.49
  // + 0.5 = 0.01 gives slot 0; 0.066 is 4.6 steps above lo, so 5.1 truncates to 5, one past the
  // last slot.
  const window_case cases[] = {
      {"lo goes to slot 0", 0.02, 0.02, 0.06, 5, 0},
      {"hi goes to the last slot", 0.06, 0.02, 0.06, 5, 4},
      {"the middle of an odd table", 0.04, 0.02, 0.06, 5, 2},
      {"half a slot below lo still rounds into slot 0", 0.0151, 0.02, 0.06, 5, 0},
      {"more than a slot below lo is outside", 0.0, 0.02, 0.06, 5, std::nullopt},
      {"more than half a slot above hi is outside", 0.066, 0.02, 0.06, 5, std::nullopt},
      {"a negative lo", 0.0, -0.5, 0.5, 3, 1},
      {"one slot takes every finite vp", 0.9, 0.02, 0.06, 1, 0},
      {"NaN stays outside", std::numeric_limits<double>::quiet_NaN(), 0.02, 0.06, 5, std::nullopt},
  };
  for (const window_case& c : cases) {
    EXPECT_EQ(slot_index(c.vp, slot_window_of(c.slots, c.lo, c.hi)), c.slot) << c.why;
  }
}

}  // namespace

}  // namespace vpscan
