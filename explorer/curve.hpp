#pragma once

// A frontier curve: per occupied vp slot, the vp of the kept point and its (smallest) s, with the
// legend entry and, when known, phrases telling what was scanned.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/slot_table.hpp"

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

// The curve of a swept table: one point per occupied slot, in slot order.
curve curve_of_table(const slot_table& table, std::string title, std::vector<std::string> scan);
