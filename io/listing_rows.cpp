/*
 * Turns a table's occupied slots into numeric rows; each keeps its slot index, so skipped empty
 * slots show as gaps.
 */
#include "io/listing_rows.hpp"

namespace vpscan {

listing_row listing_row_of(std::size_t k, const s_vp_tp& r) { return {k, listing_values(r)}; }

std::vector<listing_row> listing_rows(const slot_table& table) {
  std::vector<listing_row> rows;
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (const s_vp_tp* record = table.at(k)) rows.push_back(listing_row_of(k, *record));
  }
  return rows;
}

}  // namespace vpscan
