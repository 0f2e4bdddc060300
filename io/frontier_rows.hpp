#pragma once

// A frontier listing's row from its fields, as the tsv, csv and JSON readers of the frontier listing
// have read them: the one place that says which rows `vpexplore frontier` writes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "io/checked.hpp"
#include "io/frontier_columns.hpp"
#include "io/frontier_listing_reader.hpp"

namespace vpscan {

// A row's numeric fields in frontier_columns order; slot, status and boxes are not read from here.
// Missing (an empty field, a JSON null): nullopt. Non-finite values only in L.
using frontier_numbers = std::array<std::optional<double>, frontier_columns.size()>;

// The row of `slot` with `status` (its text), `numbers` and `boxes`, or the reason the frontier writes
// no such row. `null_lower`: a missing L stands for the non-finite L of its status (JSON writes inf
// and -inf as null).
checked<frontier_row> frontier_row_of(std::uint64_t slot, std::string_view status, const frontier_numbers& numbers,
                                      std::uint64_t boxes, bool null_lower);

}  // namespace vpscan
