#pragma once

// The result listing: a header of blank-separated column names, then one tab-separated row per
// occupied slot in slot order, each line flushed. Numbers use the stream's default format.

#include <ostream>
#include <string>

#include "io/listing_columns.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// Writes the header line (listing_header) and flushes.
void write_listing_header(std::ostream& out);
// Writes the row of slot k holding `record` and flushes.
void write_listing_row(std::ostream& out, std::size_t k, const s_vp_tp& record);

// Writes the whole listing of `table`. Empty on success, else the reason the first failed write gives
// (write_failure_reason).
std::string write_listing(std::ostream& out, const slot_table& table);

}  // namespace vpscan
