#pragma once

// `vpexplore point`: one record, every field in %.17g.

#include <ostream>

#include "explorer/cli.hpp"

namespace vpscan {

// Builds the record and writes one "name<TAB>value" line per field, or one JSON object. Returns 0,
// or 1 after an error line on `err` when the write failed.
int run_point(const point_options& options, std::ostream& out, std::ostream& err);

}  // namespace vpscan
