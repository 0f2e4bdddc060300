#pragma once

// `vpexplore merge`: the parts of one scan (the checkpoints of vpexplore scan --part K/N) checked to
// be of one scan and to cover it exactly once, reduced into the scan's listing.

#include <ostream>

#include "explorer/cli.hpp"

namespace vpscan {

// Reads every part, then writes the listing of the whole scan in the chosen format to `out` or the
// output file: byte for byte what vpexplore scan writes for the scan. The parts are reduced
// exactly (per slot the smaller s, then the earlier point in sweep order; the out-of-range counts
// summed). Returns 0; 2 after one line on `err` when a part cannot be read, is of another scan or
// split, is given twice, or when the parts do not cover the scan (the line says which parts are
// missing and which are unfinished); 1 when the output cannot be written.
int run_merge(const merge_options& options, std::ostream& out, std::ostream& err);

}  // namespace vpscan
