#pragma once

// The scan's csv output: the header csv_header, then one row per occupied slot in slot order,
// numbers in %.17g.

#include <ostream>

#include "io/listing_columns.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// Writes header and rows. Returns 0, or the errno of the first write that failed.
int export_csv(std::ostream& out, const sweep_result& result);

}  // namespace vpscan
