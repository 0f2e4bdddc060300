/*
 * Turns scan settings and swept tables into the text and points of a curve. The small phrase
 * functions each build one piece of wording, all through number_text, and the description
 * functions put those pieces in a fixed order. The overload taking sweep_settings hands its
 * numbers and names to the plain one, then adds what that one cannot express: zoomed axes and the
 * vp window.
 */
#include "io/curve.hpp"

#include <charconv>

namespace vpscan {

std::string number_text(double value) {
  // The shortest round-trip form of a double needs at most 24 characters
  // (-2.2250738585072014e-308), so 32 are enough. to_chars writes no terminating zero, which is
  // why the string is cut at result.ptr.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string points_phrase(double points_per_axis) { return number_text(points_per_axis) + " points per axis"; }

std::string slots_phrase(double slots) { return number_text(slots) + (slots == 1 ? " slot" : " slots"); }

std::string pairing_phrase(std::string_view pairing) { return std::string(pairing) + " pairing"; }

std::string moment_phrase(std::string_view moment) { return std::string(moment) + " moments"; }

std::vector<std::string> scan_description(double points_per_axis, double slots, std::string_view pairing,
                                          std::string_view moment) {
  std::vector<std::string> phrases{points_phrase(points_per_axis), slots_phrase(slots), pairing_phrase(pairing)};
  if (moment != "strict") phrases.push_back(moment_phrase(moment));
  return phrases;
}

std::string axis_phrase(std::string_view name, double lo, double hi, double count) {
  // A single-point axis shows only lo; hi is ignored.
  if (count == 1) return std::string(name) + " = " + number_text(lo);
  return std::string(name) + " " + number_text(lo) + ":" + number_text(hi) + " (" + number_text(count) + " points)";
}

std::string vp_window_phrase(double lo, double hi) { return "vp window " + number_text(lo) + ":" + number_text(hi); }

std::vector<std::string> scan_description(const sweep_settings& settings) {
  const auto slots = static_cast<double>(settings.slots);
  const char* pairing = settings.crossed ? "crossed" : "direct";
  const char* moment = settings.moment == moment_mode::accurate ? "accurate" : "strict";
  std::vector<std::string> phrases;
  if (uniform_axes(settings)) {
    phrases = scan_description(settings.axes[axis_a_0].count, slots, pairing, moment);
    // Position 1 lies just after the points phrase, giving "100 points per axis", "vp window
    // 0:0.0834", "1000 slots", "direct pairing".
    if (!default_vp_window(settings))
      phrases.insert(phrases.begin() + 1, vp_window_phrase(settings.vp_lo, settings.vp_hi));
    return phrases;
  }
  // A fixed axis is never full, even over 0:1, so it goes through the first loop and is shown as
  // "name = lo".
  const auto full = [](const axis_range& axis) { return axis.lo == 0.0 && axis.hi == 1.0 && axis.count > 1; };
  const auto same = [](const axis_range& x, const axis_range& y) {
    return x.lo == y.lo && x.hi == y.hi && x.count == y.count;
  };
  // Marks axes already listed with an earlier one, so that each distinct range gives one phrase,
  // placed where its first axis stands.
  std::vector<bool> named(axis_count, false);
  for (std::size_t a = 0; a < axis_count; ++a) {
    const axis_range& axis = settings.axes[a];
    if (full(axis) || named[a]) continue;
    std::string names;  // every zoomed axis with this very range, in axis order
    for (std::size_t b = a; b < axis_count; ++b) {
      // No test for full axes is needed here: an axis with the same lo, hi and count as this one
      // is zoomed too.
      if (named[b] || !same(settings.axes[b], axis)) continue;
      names += (names.empty() ? "" : ", ") + std::string(axis_names[b]);
      named[b] = true;
    }
    phrases.push_back(axis_phrase(names, axis.lo, axis.hi, axis.count));
  }
  std::vector<bool> told(axis_count, false);
  for (std::size_t a = 0; a < axis_count; ++a) {
    if (!full(settings.axes[a]) || told[a]) continue;
    std::string names;
    for (std::size_t b = a; b < axis_count; ++b) {
      // Full axes share lo and hi, so the count alone groups them. With counts 50, 80, 50 the
      // first pass takes the first and third axis, the second pass the middle one.
      if (!full(settings.axes[b]) || settings.axes[b].count != settings.axes[a].count) continue;
      names += (names.empty() ? "" : ", ") + std::string(axis_names[b]);
      told[b] = true;
    }
    phrases.push_back(std::to_string(settings.axes[a].count) + " points on " + names);
  }
  if (!default_vp_window(settings)) phrases.push_back(vp_window_phrase(settings.vp_lo, settings.vp_hi));
  const std::vector<std::string> rest = scan_description(0, slots, pairing, moment);
  // The 0 passed above only fills the points phrase, which is dropped here because the axis
  // phrases have already told the counts.
  phrases.insert(phrases.end(), rest.begin() + 1, rest.end());
  return phrases;
}

std::vector<std::string> frontier_description(double slots, double vp_lo, double vp_hi, std::string_view pairing) {
  std::vector<std::string> phrases{slots_phrase(slots)};
  if (vp_lo != 0 || vp_hi != 1) phrases.push_back(vp_window_phrase(vp_lo, vp_hi));
  phrases.push_back(pairing_phrase(pairing));
  phrases.push_back(moment_phrase("accurate"));
  return phrases;
}

curve curve_of_table(const slot_table& table, std::string title, std::vector<std::string> scan) {
  curve result{std::move(title), std::move(scan), {}};
  for (std::size_t k = 0; k < table.size(); ++k) {
    // Empty slots are skipped but k is kept, so slots 0 and 5 give two points numbered 0 and 5.
    // The braces follow the field order of curve_point: slot, vp, s.
    if (const s_vp_tp* record = table.at(k)) result.points.push_back({k, record->vp, record->s});
  }
  return result;
}

}  // namespace vpscan
