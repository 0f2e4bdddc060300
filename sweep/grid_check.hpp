#pragma once

// The one check of a grid scan's settings against the rules and caps of grid.hpp and grid_limits.hpp,
// shared by every front that builds settings and every reader of a scan's files.

#include <cstddef>
#include <string>

#include "sweep/grid.hpp"

namespace vpscan {

// The part of the settings a refusal is about.
enum class settings_field { none, axis, slots, vp_window, grid_size };

// The rule that part breaks.
enum class settings_fault {
  none,
  outside_unit,  // a bound (of an axis or the vp window) is NaN or outside [0, 1]
  reversed,      // an axis's lo above its hi; the vp window's lo not below its hi
  one_value,     // an axis with lo == hi and a count above 1
  count,         // an axis's count 0, above max_axis_points, or 1 with lo < hi
  slots,         // the slot count outside 1 .. max_slots
  narrow,        // the vp window narrower than min_vp_width
  too_large,     // the product of the axes' counts above max_grid_points
};

// Why settings are refused: the field, the axis (for settings_field::axis), the bound (for
// settings_fault::outside_unit: hi when `upper`, else lo) and the reason in the settings' own terms
// ("axis a_0: lo 0.5 is above hi 0.25"). Empty (field none) when the settings are valid.
struct settings_refusal {
  settings_field field = settings_field::none;
  settings_fault fault = settings_fault::none;
  std::size_t axis = 0;
  bool upper = false;
  std::string reason;

  bool empty() const { return field == settings_field::none; }
};

// Why axis `index` (its name in the reason) is refused: 0 <= lo <= hi <= 1, count 1 .. max_axis_points,
// count 1 exactly when lo == hi; empty when valid.
settings_refusal check_axis(const axis_range& axis, std::size_t index);

// Why `settings` are refused, the first rule broken in this order: each axis (check_axis) in sweep
// order, the slot count (1 .. max_slots), the vp window (0 <= lo < hi <= 1, hi - lo at least
// min_vp_width), the grid size (at most max_grid_points); empty when a sweep may run on them.
settings_refusal check_settings(const sweep_settings& settings);

}  // namespace vpscan
