#pragma once

// The scan's json output: one object with "points" (only when every axis is 0:1 with one count),
// "slots", "pairing", "moment" ("strict" or "accurate"), "out_of_range" (points outside the slots'
// vp window), "axes" ({"a_0": {"lo": ..., "hi": ..., "count": N}, ... for the five axes in sweep
// order), "vp_range" ({"lo": ..., "hi": ...}) and "rows", an array of {"slot": k, "vp": ..., ...,
// "gamma_1": ...} per occupied slot in slot order, numbers in %.17g.

#include <ostream>
#include <string>

#include "sweep/grid.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// Writes the object. Empty on success, else the reason the failed write gives (write_failure_reason).
std::string export_json(std::ostream& out, const sweep_settings& settings, const sweep_result& result);

// A JSON number for x in %.17g; null for NaN and infinities, which JSON cannot carry.
std::string json_number(double x);

}  // namespace vpscan
