/*
 * Turns the parsed fields of one row into a frontier_row, or gives the reason they cannot belong
 * together. The checks build on each other: status first, then the vp interval, then L, then
 * whether the point is complete. Only after that are the point's optionals dereferenced, and U, L
 * and gap compared last.
 */
#include "io/frontier_rows.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "io/reason_text.hpp"

namespace vpscan {

namespace {

constexpr std::size_t vp_low_column = 1, vp_high_column = 2, lower_column = 4, upper_column = 5, gap_column = 6,
                      point_column = 7;  // the point's first column, vp

std::string column_name(std::size_t c) { return std::string(frontier_columns[c]); }

}  // namespace

checked<frontier_row> frontier_row_of(std::uint64_t slot, std::string_view status, const frontier_numbers& numbers,
                                      std::uint64_t boxes, bool null_lower) {
  frontier_row row;
  row.slot = slot;
  row.boxes = boxes;
  const slot_status statuses[] = {slot_status::certified, slot_status::open, slot_status::empty};
  const slot_status* named = std::find_if(std::begin(statuses), std::end(statuses),
                                          [&](slot_status s) { return status == slot_status_name(s); });
  if (named == std::end(statuses)) return failure{"status is not certified, open or empty: " + quoted(status)};
  row.status = *named;
  for (const std::size_t c : {vp_low_column, vp_high_column}) {
    if (!numbers[c] || !std::isfinite(*numbers[c])) return failure{column_name(c) + " is not a finite number"};
  }
  row.vp_low = *numbers[vp_low_column];
  row.vp_high = *numbers[vp_high_column];
  if (!(row.vp_low < row.vp_high)) return failure{"vp_low is not below vp_high"};

  const double infinity = std::numeric_limits<double>::infinity();
  std::optional<double> lower = numbers[lower_column];
  if (!lower && null_lower && row.status != slot_status::certified)
    lower = row.status == slot_status::empty ? infinity : -infinity;
  if (!lower) return failure{"L is missing"};
  row.lower = *lower;
  // Comparing two booleans refuses both mismatches at once: inf in a slot that is not empty, and a
  // finite L in an empty one.
  if ((row.lower == infinity) != (row.status == slot_status::empty))
    return failure{"L is inf exactly for an empty slot"};
  if (std::isnan(row.lower) || (row.lower == -infinity && row.status != slot_status::open))
    return failure{"L is not a number, or -inf outside an open slot"};

  // U is counted with the point's columns, so a row has either none of them or
  // frontier_point_column_count + 1; a count in between is refused.
  std::size_t given = 0;
  for (std::size_t c = point_column; c < point_column + frontier_point_column_count; ++c) {
    if (numbers[c] && !std::isfinite(*numbers[c])) return failure{column_name(c) + " is not finite"};
    if (numbers[c]) ++given;
  }
  if (numbers[upper_column] && !std::isfinite(*numbers[upper_column])) return failure{"U is not finite"};
  if (numbers[upper_column]) ++given;
  if (given != 0 && given != frontier_point_column_count + 1) return failure{"the point of U is given in part"};
  const std::optional<double> gap = numbers[gap_column];
  if (given == 0) {
    if (row.status == slot_status::certified) return failure{"a certified slot without its point"};
    // An absent gap compares unequal to 0.0, so an empty slot must spell out its 0, while an open
    // slot without a point must leave the gap out.
    if (row.status == slot_status::empty ? gap != 0.0 : gap.has_value())
      return failure{row.status == slot_status::empty ? "the gap of an empty slot is not 0" : "a gap without U"};
    return row;
  }
  if (row.status == slot_status::empty) return failure{"an empty slot with a point"};
  listing_row point;
  point.slot = slot;
  std::size_t at = point_column;
  for (std::size_t c = 0; c < listing_value_count; ++c) {
    // The s position takes U, and `at` moves on only for the other values, because the row has no
    // column of its own for s.
    point.values[c] = frontier_holds_s(c) ? *numbers[upper_column] : *numbers[at++];
  }
  row.point = point;
  if (row.lower > row.upper()) return failure{"L is above U"};
  // Exact on purpose: 17 significant digits read back as the same doubles, so the subtraction
  // needs no tolerance.
  if (!gap || *gap != row.upper() - row.lower) return failure{"gap is not U - L"};
  return row;
}

}  // namespace vpscan
