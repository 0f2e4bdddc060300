#pragma once

// The listing's rows as numbers: per occupied slot, its index and the ten columns after it.

#include <cstdint>
#include <vector>

#include "sweep/slot_table.hpp"

namespace vpscan {

// One row: the slot and vp, s, a_0, a_1, b_0, b_1, beta_0, beta_1, gamma_0, gamma_1, as the listing
// orders its columns.
struct listing_row {
  std::uint64_t slot = 0;
  double values[10] = {};
};

// The row of slot k holding `record`.
listing_row listing_row_of(std::size_t k, const s_vp_tp& record);

// The rows of every occupied slot of `table`, in slot order.
std::vector<listing_row> listing_rows(const slot_table& table);

}  // namespace vpscan
