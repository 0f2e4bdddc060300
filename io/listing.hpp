#pragma once

// The result listing: a header of blank-separated column names, then one tab-separated row per
// occupied slot in slot order, each line flushed. Numbers use the stream's default format.

#include <ostream>

#include "sweep/slot_table.hpp"

namespace vpscan {

inline constexpr const char* listing_header = "# slot vp s a_0 a_1 b_0 b_1 beta_0 beta_1 gamma_0 gamma_1";

// Writes the header line and flushes.
void write_listing_header(std::ostream& out);
// Writes the row of slot k holding `record` and flushes.
void write_listing_row(std::ostream& out, std::size_t k, const s_vp_tp& record);

// Writes the whole listing of `table`. Returns 0, or the errno of the first write that failed.
int write_listing(std::ostream& out, const slot_table& table);

}  // namespace vpscan
