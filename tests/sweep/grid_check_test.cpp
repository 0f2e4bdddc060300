// check_settings: every rule of a grid's settings, the field and fault it reports, and its wording.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "sweep/grid_check.hpp"
#include "sweep/grid_limits.hpp"

namespace vpscan {

namespace {

// Settings that sit on or just inside the limits must come back with an empty refusal, which shows
// that the bounds are inclusive.
TEST(GridCheck, AcceptsTheFrontsSettings) {
  EXPECT_TRUE(check_settings(uniform_settings(2, 1)).empty());
  // 6309 is the largest uniform count under the grid cap of 10^19 points: 6309^5 is about 9.995 x
  // 10^18, while 6310^5 is about 1.0003 x 10^19 and is refused in the next test.
  EXPECT_TRUE(check_settings(uniform_settings(6309, max_slots, true, moment_mode::accurate)).empty());
  sweep_settings zoom = uniform_settings(7, 40);
  zoom.axes[axis_a_0] = {0.2, 0.6, 9};
  // A fixed axis is valid when lo equals hi and its count is 1, both inside the unit range and at
  // its end, as for b_0 below.
  zoom.axes[axis_gamma_0] = {0.5, 0.5, 1};
  zoom.axes[axis_b_0] = {1.0, 1.0, 1};
  // The narrowest window allowed. Starting at 0 makes the width exactly min_vp_width, with no
  // rounding in hi - lo.
  zoom.vp_lo = 0.0, zoom.vp_hi = min_vp_width;
  EXPECT_TRUE(check_settings(zoom).empty());
  sweep_settings cap = uniform_settings(max_axis_points, 1);
  cap.axes[axis_beta_1].count = 10, cap.axes[axis_gamma_0].count = 1000;  // 10^15 x 10 x 1000: the cap itself
  EXPECT_TRUE(check_settings(cap).empty());
}

// Each row breaks valid settings in one way, or in two for the rows on order, and gives the
// complete refusal expected. A change to a limit, to the order of the rules or to the wording has
// to be matched here.
TEST(GridCheck, NamesTheFieldTheFaultAndTheReason) {
  // NaN compares false with every number, so a check written as lo < 0 or lo > 1 would let it
  // through. The NaN rows make sure it is refused as outside the unit range.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    std::function<void(sweep_settings&)> change;
    settings_field field;
    settings_fault fault;
    // Stays 0 in the rows about slots, the vp window and the grid size, where no axis is at fault;
    // it is compared there too.
    std::size_t axis;
    // True only where hi itself is out of range. Reversed ranges name both ends in their reason
    // but expect false.
    bool upper;
    std::string reason;
  } cases[] = {
      {"lo below 0", [](sweep_settings& s) { s.axes[axis_b_0].lo = -0.25; }, settings_field::axis,
       settings_fault::outside_unit, axis_b_0, false, "axis b_0: lo -0.25 is not in [0, 1]"},
      {"NaN lo", [nan](sweep_settings& s) { s.axes[axis_a_0].lo = nan; }, settings_field::axis,
       settings_fault::outside_unit, axis_a_0, false, "axis a_0: lo nan is not in [0, 1]"},
      {"infinite hi", [inf](sweep_settings& s) { s.axes[axis_gamma_0].hi = inf; }, settings_field::axis,
       settings_fault::outside_unit, axis_gamma_0, true, "axis gamma_0: hi inf is not in [0, 1]"},
      {"lo above hi",
       [](sweep_settings& s) {
         // The count and both ends are valid by themselves, so only their order can cause the
         // refusal.
         s.axes[axis_beta_0] = {0.5, 0.25, 3};
       },
       settings_field::axis, settings_fault::reversed, axis_beta_0, false, "axis beta_0: lo 0.5 is above hi 0.25"},
      {"one value, many counts",
       [](sweep_settings& s) {
         // Equal ends are not reversed, so this has a fault of its own: three counts would just
         // repeat the value 0.5.
         s.axes[axis_beta_1] = {0.5, 0.5, 3};
       },
       settings_field::axis, settings_fault::one_value, axis_beta_1, false,
       "axis beta_1: lo and hi are both 0.5 with count 3; a fixed axis has count 1"},
      {"count 0", [](sweep_settings& s) { s.axes[axis_a_0].count = 0; }, settings_field::axis, settings_fault::count,
       axis_a_0, false, "axis a_0: count 0 is not in 1 to 100000"},
      {"count above the cap", [](sweep_settings& s) { s.axes[axis_b_0].count = 100001; }, settings_field::axis,
       settings_fault::count, axis_b_0, false, "axis b_0: count 100001 is not in 1 to 100000"},
      {"count 1 over a range", [](sweep_settings& s) { s.axes[axis_b_0].count = 1; }, settings_field::axis,
       settings_fault::count, axis_b_0, false, "axis b_0: count 1 with lo 0 below hi 1"},
      {"no slots", [](sweep_settings& s) { s.slots = 0; }, settings_field::slots, settings_fault::slots, 0, false,
       "slots 0 is not in 1 to 100000000"},
      {"slots above the cap", [](sweep_settings& s) { s.slots = max_slots + 1; }, settings_field::slots,
       settings_fault::slots, 0, false, "slots 100000001 is not in 1 to 100000000"},
      {"vp hi above 1", [](sweep_settings& s) { s.vp_hi = 2.0; }, settings_field::vp_window,
       settings_fault::outside_unit, 0, true, "vp window: hi 2 is not in [0, 1]"},
      {"vp lo NaN", [nan](sweep_settings& s) { s.vp_lo = nan; }, settings_field::vp_window,
       settings_fault::outside_unit, 0, false, "vp window: lo nan is not in [0, 1]"},
      {"empty vp window", [](sweep_settings& s) { s.vp_lo = s.vp_hi = 0.5; }, settings_field::vp_window,
       settings_fault::reversed, 0, false, "vp window: lo 0.5 is not below hi 0.5"},
      {"narrow vp window", [](sweep_settings& s) { s.vp_lo = 0.5, s.vp_hi = 0.5 + 1e-13; }, settings_field::vp_window,
       settings_fault::narrow, 0, false, "vp window 0.5:0.5000000000001 is narrower than 1e-12"},
      {"grid above the cap", [](sweep_settings& s) { s = uniform_settings(6310, 1000); }, settings_field::grid_size,
       settings_fault::too_large, 0, false,
       "the grid of 6310 x 6310 x 6310 x 6310 x 6310 points is above the maximum of 10000000000000000000 points"},
      // The first rule broken, in the documented order: axes, slots, vp window, grid size.
      {"axis before slots", [](sweep_settings& s) { s.slots = 0, s.axes[axis_gamma_0].count = 0; },
       settings_field::axis, settings_fault::count, axis_gamma_0, false, "axis gamma_0: count 0 is not in 1 to 100000"},
      {"vp window before the grid", [](sweep_settings& s) { s = uniform_settings(7000, 10), s.vp_hi = 0.0; },
       settings_field::vp_window, settings_fault::reversed, 0, false, "vp window: lo 0 is not below hi 0"},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so one row's change can't reach the next. Five points and 100 slots
    // break no rule, which leaves the change as the sole cause of the refusal.
    sweep_settings settings = uniform_settings(5, 100);
    c.change(settings);
    const settings_refusal refusal = check_settings(settings);
    // These are EXPECT checks, so a wrong field doesn't hide a wrong fault or reason in the same
    // row, and later rows still run.
    EXPECT_FALSE(refusal.empty()) << c.what;
    EXPECT_EQ(refusal.field, c.field) << c.what;
    EXPECT_EQ(refusal.fault, c.fault) << c.what;
    EXPECT_EQ(refusal.axis, c.axis) << c.what;
    EXPECT_EQ(refusal.upper, c.upper) << c.what;
    // The whole text is compared, including how numbers are printed: 2.0 appears as 2, and 0.5 +
    // 1e-13 as 0.5000000000001.
    EXPECT_EQ(refusal.reason, c.reason) << c.what;
  }
}

}  // namespace

}  // namespace vpscan
