#pragma once

// The listing's rows as numbers: per occupied slot, its index and the ten columns after it.

#include <array>
#include <cstdint>
#include <vector>

#include "model/record_fields.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// One row: the slot and the listing's values (listing_values), as the listing orders its columns.
struct listing_row {
  std::uint64_t slot = 0;
  std::array<double, listing_value_count> values{};
};

// The row of slot k holding `record`.
listing_row listing_row_of(std::size_t k, const s_vp_tp& record);

// The rows of every occupied slot of `table`, in slot order.
std::vector<listing_row> listing_rows(const slot_table& table);

}  // namespace vpscan
