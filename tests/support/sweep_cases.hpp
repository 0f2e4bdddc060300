#pragma once

// What the engine comparisons share: grids described by their axes, slots and vp window, the
// settings of one in a pairing and moment, and the check that two sweeps left the same table.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "model/moment.hpp"
#include "sweep/grid.hpp"
#include "sweep/slot_table.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/show.hpp"

namespace vpscan {

// A grid of a table of cases: axis ranges and counts, slots and the vp window.
struct grid_case {
  const char* name;
  std::array<axis_range, axis_count> axes;
  std::size_t slots;
  double vp_lo, vp_hi;
};

inline sweep_settings settings_of(const std::array<axis_range, axis_count>& axes, bool crossed, moment_mode moment,
                                  std::size_t slots = 1000, double vp_lo = 0.0, double vp_hi = 1.0) {
  sweep_settings settings;
  settings.axes = axes;
  settings.slots = slots;
  settings.vp_lo = vp_lo, settings.vp_hi = vp_hi;
  settings.crossed = crossed;
  settings.moment = moment;
  return settings;
}

inline sweep_settings settings_of(const grid_case& c, bool crossed, moment_mode moment) {
  return settings_of(c.axes, crossed, moment, c.slots, c.vp_lo, c.vp_hi);
}

// "direct, strict" to "crossed, accurate", for failure messages.
inline std::string pairing_and_moment(bool crossed, moment_mode moment) {
  return std::string(crossed ? "crossed" : "direct") + (moment == moment_mode::accurate ? ", accurate" : ", strict");
}

// The same out-of-range count and, slot by slot, no winner in both or winners of the same bits.
inline void expect_same_tables(const sweep_result& expected, const sweep_result& got, const std::string& what) {
  ASSERT_EQ(expected.table.size(), got.table.size()) << what;
  EXPECT_EQ(expected.out_of_range, got.out_of_range) << what;
  for (std::size_t k = 0; k < expected.table.size(); ++k) {
    const s_vp_tp* e = expected.table.at(k);
    const s_vp_tp* g = got.table.at(k);
    const bool same = (e == nullptr && g == nullptr) || (e != nullptr && g != nullptr && same_bits(*e, *g));
    EXPECT_TRUE(same) << what << " slot " << k << ": expected " << show(e) << ", got " << show(g);
  }
}

}  // namespace vpscan
