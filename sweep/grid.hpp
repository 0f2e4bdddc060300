#pragma once

// The sweep's grid (five axes, each a range of values) and its settings: the axes, the slot table's
// size and vp window, the pairing and the moment mode.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "model/moment.hpp"
#include "model/slot_rule.hpp"

namespace vpscan {

// The axes in sweep order, a_0 outermost to gamma_0 innermost; the index of each in sweep_settings::axes.
enum axis_id : std::size_t { axis_a_0, axis_b_0, axis_beta_0, axis_beta_1, axis_gamma_0, axis_count };

inline constexpr std::array<const char*, axis_count> axis_names{"a_0", "b_0", "beta_0", "beta_1", "gamma_0"};

// One axis: `count` values from lo to hi (0 <= lo <= hi <= 1, count >= 1; count 1 means fixed at lo,
// with lo == hi).
struct axis_range {
  double lo = 0.0, hi = 1.0;
  std::uint32_t count = 100;
};

// Value i (i < count) of the axis: lo + (hi - lo) * (i / (count - 1)), never above hi; the last
// index gives hi exactly and count 1 gives lo. The quotient comes from the integer index (never
// from summed steps) and every step is a correctly rounded monotone operation, so the values never
// decrease; the first is lo exactly (lo + 0). For lo = 0 and hi = 1 each value is the quotient
// i / (count - 1) bit for bit (1 * q and 0 + q are exact).
inline double axis_value(const axis_range& axis, std::uint32_t i) {
  if (axis.count <= 1) return axis.lo;
  if (i >= axis.count - 1) return axis.hi;
  const double q = static_cast<double>(i) / static_cast<double>(axis.count - 1);
  return std::min(axis.lo + (axis.hi - axis.lo) * q, axis.hi);
}

// Value i of the unit axis with `points` values: i / (points - 1); exact 0 and 1 at the ends.
inline double grid_value(std::uint32_t i, std::uint32_t points) { return axis_value(axis_range{0.0, 1.0, points}, i); }

struct sweep_settings {
  // Declared so that the struct is no aggregate: the old brace form {points, slots, crossed} would
  // otherwise still compile, into axes[0]; use uniform_settings or set the fields.
  sweep_settings() = default;

  std::array<axis_range, axis_count> axes;  // a_0, b_0, beta_0, beta_1, gamma_0
  std::size_t slots = 1000;                 // slot count, at least 1
  double vp_lo = 0.0, vp_hi = 1.0;          // the slots' vp window, vp_lo < vp_hi
  bool crossed = false;                     // pairing of component 1
  moment_mode moment = moment_mode::strict;
};

// Settings with `points` values from 0 to 1 on every axis and the vp window [0, 1].
inline sweep_settings uniform_settings(std::uint32_t points, std::size_t slots, bool crossed = false,
                                       moment_mode moment = moment_mode::strict) {
  sweep_settings settings;
  for (axis_range& axis : settings.axes) axis = {0.0, 1.0, points};
  settings.slots = slots;
  settings.crossed = crossed;
  settings.moment = moment;
  return settings;
}

// The number of grid points, the product of the axes' counts; UINT64_MAX when that does not fit.
inline std::uint64_t grid_size(const sweep_settings& settings) {
  std::uint64_t size = 1;
  for (const axis_range& axis : settings.axes) {
    if (axis.count != 0 && size > std::numeric_limits<std::uint64_t>::max() / axis.count) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    size *= axis.count;
  }
  return size;
}

// True when every axis is 0:1 with one count: the grid of uniform_settings.
inline bool uniform_axes(const sweep_settings& settings) {
  for (const axis_range& axis : settings.axes) {
    if (axis.lo != 0.0 || axis.hi != 1.0 || axis.count != settings.axes[0].count) return false;
  }
  return true;
}

// True when the slots span the default vp window [0, 1].
inline bool default_vp_window(const sweep_settings& settings) { return settings.vp_lo == 0.0 && settings.vp_hi == 1.0; }

inline slot_window slot_window_of(const sweep_settings& settings) {
  return slot_window_of(settings.slots, settings.vp_lo, settings.vp_hi);
}

// Called at the start of each outer step i0 (a_0 = axis_value(axes[axis_a_0], i0)), before any of its points.
using step_observer = std::function<void(std::uint32_t i0)>;

}  // namespace vpscan
