#pragma once

// The scan's csv output: the header csv_header, then one row per occupied slot in slot order,
// numbers in %.17g.

#include <ostream>
#include <string>

#include "io/listing_columns.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// Writes header and rows. Empty on success, else the reason the failed write gives (write_failure_reason).
std::string export_csv(std::ostream& out, const sweep_result& result);

}  // namespace vpscan
