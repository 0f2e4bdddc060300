#pragma once

// `vpexplore point -`: points from an input stream, one a line (explorer/point_line.hpp: five
// numbers separated by blanks, or CSV under a header naming the five coordinates), one output row
// per point, streaming.

#include <ostream>
#include <string>

#include "explorer/cli.hpp"

namespace vpscan {

// Reads points from descriptor `input` (named `input_name` in errors) until its end and writes one
// row per point in input order: tsv (a header line of the record's field names, then tab-separated
// rows), csv (the same with commas) or JSON lines (one object a line, as `point --format json`),
// every number in %.17g. Rows are written as the input arrives, a buffer at a time. Returns 0; 2
// after "vpexplore: NAME:LINE: reason" on `err` for a bad line (the rows before it stay written);
// 1 after an error line when reading or writing failed.
int run_point_stream(const point_options& options, int input, const std::string& input_name, std::ostream& out,
                     std::ostream& err);

}  // namespace vpscan
