#pragma once

// The scan's tsv output: exactly the programs' listing (header, then one row per occupied slot).

#include <ostream>

#include "sweep/slot_table.hpp"

namespace vpscan {

// Writes the listing of `result`. Returns 0, or the errno of the first write that failed.
int export_tsv(std::ostream& out, const sweep_result& result);

}  // namespace vpscan
