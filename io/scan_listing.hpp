#pragma once

// The scan's listing in each format: tsv (io/listing.hpp), csv (io/export_csv.hpp) or json
// (io/export_json.hpp).

#include <ostream>
#include <string>

#include "io/listing_format.hpp"
#include "sweep/grid.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// Writes `result` of the scan of `settings` in `format`. Empty on success, else the reason the first
// failed write gives (write_failure_reason).
std::string write_scan_listing(std::ostream& out, listing_format format, const sweep_settings& settings,
                               const sweep_result& result);

}  // namespace vpscan
