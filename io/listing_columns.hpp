#pragma once

// The columns of a scan's listing: "slot", then the record's listing fields in column order
// (model/record_fields.hpp); and the tsv and csv header lines joined from them at compile time.

#include <array>
#include <cstddef>
#include <string_view>

#include "model/record_fields.hpp"

namespace vpscan {

inline constexpr std::size_t listing_column_count = 1 + listing_value_count;

// Name of listing column i: "slot", then listing_field_name(i - 1).
constexpr std::string_view listing_column_name(std::size_t i) { return i == 0 ? "slot" : listing_field_name(i - 1); }

namespace detail {

// Length of `prefix` and the column names with one separator between each two.
constexpr std::size_t joined_columns_size(std::string_view prefix) {
  std::size_t size = prefix.size() + listing_column_count - 1;
  for (std::size_t i = 0; i < listing_column_count; ++i) size += listing_column_name(i).size();
  return size;
}

// `prefix`, then the column names with `separator` between each two, then a NUL.
template <std::size_t size>
constexpr std::array<char, size + 1> joined_columns(std::string_view prefix, char separator) {
  std::array<char, size + 1> text{};
  std::size_t at = 0;
  for (const char c : prefix) text[at++] = c;
  for (std::size_t i = 0; i < listing_column_count; ++i) {
    if (i > 0) text[at++] = separator;
    for (const char c : listing_column_name(i)) text[at++] = c;
  }
  return text;
}

inline constexpr auto tsv_header_text = joined_columns<joined_columns_size("# ")>("# ", ' ');
inline constexpr auto csv_header_text = joined_columns<joined_columns_size("")>("", ',');

}  // namespace detail

// The tsv listing's header: "# slot vp s a_0 ... gamma_1".
inline constexpr const char* listing_header = detail::tsv_header_text.data();
// The csv listing's header: "slot,vp,s,a_0,...,gamma_1".
inline constexpr const char* csv_header = detail::csv_header_text.data();

}  // namespace vpscan
