/*
 * Words the settings of a scan as short phrases and turns a swept slot table into a curve that
 * carries them.
 */
#include "explorer/curve.hpp"

#include <charconv>

std::string number_text(double value) {
  char buffer[32];
  // to_chars writes no terminating zero, so the text ends at result.ptr. The shortest form of a
  // double takes at most 24 characters, so the buffer cannot run out.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string points_phrase(double points_per_axis) { return number_text(points_per_axis) + " points per axis"; }

std::string slots_phrase(double slots) { return number_text(slots) + " slots"; }

std::string pairing_phrase(std::string_view pairing) { return std::string(pairing) + " pairing"; }

std::string moment_phrase(std::string_view moment) { return std::string(moment) + " moments"; }

std::vector<std::string> scan_description(double points_per_axis, double slots, std::string_view pairing,
                                          std::string_view moment) {
  std::vector<std::string> phrases{points_phrase(points_per_axis), slots_phrase(slots), pairing_phrase(pairing)};
  if (moment != "strict") phrases.push_back(moment_phrase(moment));
  return phrases;
}

curve curve_of_table(const slot_table& table, std::string title, std::vector<std::string> scan) {
  curve result{std::move(title), std::move(scan), {}};
  for (std::size_t k = 0; k < table.size(); ++k) {
    // An empty slot gives null and is skipped, so a point's index can differ from its slot: with
    // slots 0 and 2 occupied, points[1].slot is 2.
    if (const s_vp_tp* record = table.at(k)) result.points.push_back({k, record->vp, record->s});
  }
  return result;
}
