#pragma once

// `vpexplore point`: one record, every field in %.17g.

#include <cstddef>
#include <ostream>
#include <utility>

#include "explorer/cli.hpp"
#include "model/record_fields.hpp"

namespace vpscan {

namespace detail {
template <class indices>
struct record_field_name_list;
template <std::size_t... i>
struct record_field_name_list<std::index_sequence<i...>> {
  static constexpr const char* names[] = {record_fields[i].name.data()...};  // the names are literals: NUL-ended
};
}  // namespace detail

// Names of the record's fields in declaration order (record_fields' names as C strings).
inline constexpr const auto& record_field_names =
    detail::record_field_name_list<std::make_index_sequence<record_field_count>>::names;

// Builds the record and writes one "name<TAB>value" line per field, or one JSON object. Returns 0,
// or 1 after an error line on `err` when the write failed.
int run_point(const point_options& options, std::ostream& out, std::ostream& err);

}  // namespace vpscan
