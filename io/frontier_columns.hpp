#pragma once

// The columns of the frontier's listing, shared by its writer and its readers: the slot's bounds,
// the point's listing fields but s (which U is), then "boxes"; and the tsv and csv header lines.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "model/record_fields.hpp"

namespace vpscan {

// Whether listing field c holds s, which a frontier row carries as U.
constexpr bool frontier_holds_s(std::size_t c) { return record_fields[listing_field_order[c]].scalar == &s_vp_tp::s; }

// The point's columns after U and gap: the listing's fields but s.
inline constexpr std::size_t frontier_point_column_count = [] {
  std::size_t count = 0;
  for (std::size_t c = 0; c < listing_value_count; ++c) {
    if (!frontier_holds_s(c)) ++count;
  }
  return count;
}();

inline constexpr std::array<std::string_view, 7> frontier_bound_columns = {"slot", "vp_low", "vp_high", "status",
                                                                           "L",    "U",      "gap"};
inline constexpr std::size_t frontier_status_column = 3;

// The column names of a row, in order: the bounds, the point's columns, "boxes".
inline constexpr auto frontier_columns = [] {
  std::array<std::string_view, frontier_bound_columns.size() + frontier_point_column_count + 1> columns{};
  std::size_t at = 0;
  for (const std::string_view name : frontier_bound_columns) columns[at++] = name;
  for (std::size_t c = 0; c < listing_value_count; ++c) {
    if (!frontier_holds_s(c)) columns[at++] = listing_field_name(c);
  }
  columns[at] = "boxes";
  return columns;
}();

// The header line of the tsv ("# slot vp_low ...", blank-separated) or csv ("slot,vp_low,...") form.
inline std::string frontier_header(bool csv) {
  std::string text = csv ? "" : "# ";
  for (std::size_t i = 0; i < frontier_columns.size(); ++i) {
    if (i > 0) text += csv ? ',' : ' ';
    text += frontier_columns[i];
  }
  return text;
}

}  // namespace vpscan
