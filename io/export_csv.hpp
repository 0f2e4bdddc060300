#pragma once

// The scan's csv output: a header "slot,vp,s,a_0,...,gamma_1", then one row per occupied slot in slot
// order, numbers in %.17g.

#include <ostream>

#include "sweep/slot_table.hpp"

namespace vpscan {

inline constexpr const char* csv_header = "slot,vp,s,a_0,a_1,b_0,b_1,beta_0,beta_1,gamma_0,gamma_1";

// Writes header and rows. Returns 0, or the errno of the first write that failed.
int export_csv(std::ostream& out, const sweep_result& result);

}  // namespace vpscan
