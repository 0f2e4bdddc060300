#pragma once

// `vpexplore point`: one record, every field in %.17g.

#include <ostream>

#include "explorer/cli.hpp"

namespace vpscan {

// Names of the record's fields in declaration order: s, vp, a_0, ..., gamma_1, P_0, P_1.
inline constexpr const char* record_field_names[] = {"s",      "vp",     "a_0",     "a_1",     "b_0", "b_1",
                                                     "beta_0", "beta_1", "gamma_0", "gamma_1", "P_0", "P_1"};

// Builds the record and writes one "name<TAB>value" line per field, or one JSON object. Returns 0,
// or 1 after an error line on `err` when the write failed.
int run_point(const point_options& options, std::ostream& out, std::ostream& err);

}  // namespace vpscan
