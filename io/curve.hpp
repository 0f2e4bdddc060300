#pragma once

// A frontier curve: per occupied vp slot, the vp of the kept point and its (smallest) s, with the
// legend entry and, when known, phrases telling what was scanned.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/grid.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

struct curve_point {
  std::size_t slot = 0;
  double vp = 0;
  double s = 0;
};

struct curve {
  std::string title;                // legend entry
  std::vector<std::string> scan;    // e.g. {"100 points per axis", "1000 slots", "direct pairing"}; empty if unknown
  std::vector<curve_point> points;  // in listing (slot) order
};

// Shortest text that reads back as the same double ("100", "0.25", "1e-17").
std::string number_text(double value);

// "N points per axis", "N slots", "P pairing", "M moments".
std::string points_phrase(double points_per_axis);
std::string slots_phrase(double slots);
std::string pairing_phrase(std::string_view pairing);
std::string moment_phrase(std::string_view moment);

// The phrases above in that order, e.g. for (100, 1000, "direct"); the moment phrase only for a
// moment other than "strict", the programs' own.
std::vector<std::string> scan_description(double points_per_axis, double slots, std::string_view pairing,
                                          std::string_view moment = "strict");

// "a_0 = 0.3" for a fixed axis (count 1), else "a_0 0:0.1 (50 points)"; `name` may list several axes.
std::string axis_phrase(std::string_view name, double lo, double hi, double count);
// "vp window 0:0.0834".
std::string vp_window_phrase(double lo, double hi);

// The phrases of a scan with these settings: "N points per axis" when every axis is 0:1 with one
// count; otherwise an axis_phrase per range of the axes that are not 0:1 ("a_0, b_0 0.4:0.6 (50
// points)" for axes that share it), then "N points on b_0, gamma_0" per count of the 0:1 axes. Then the vp window
// unless it is 0:1, and the slots, pairing and moment phrases as above.
std::vector<std::string> scan_description(const sweep_settings& settings);

// The phrases of a certified frontier's settings: "M slots", the vp window unless it is 0:1, the
// pairing, "accurate moments" (the frontier's model).
std::vector<std::string> frontier_description(double slots, double vp_lo, double vp_hi, std::string_view pairing);

// The curve of a swept table: one point per occupied slot, in slot order.
curve curve_of_table(const slot_table& table, std::string title, std::vector<std::string> scan);

}  // namespace vpscan
