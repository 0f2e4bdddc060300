#pragma once

// The run of one program: reference lines and progress on `err`, the listing on `out`.

#include <ostream>

#include "programs/reference_cases.hpp"
#include "sweep/grid.hpp"

namespace vpscan {

struct program_definition {
  const char* name;     // used in the error line
  reference_list list;  // which reference cases to print
  bool crossed;         // the sweep's pairing
};

// Prints the reference lines, sweeps the grid with one "RIV1" line per outer step, writes the
// listing and releases it. Returns 0, or 1 after one error line on `err` if a write to `out` failed.
int run_program(const program_definition& program, std::uint32_t points, std::size_t slots, std::ostream& out,
                std::ostream& err);

}  // namespace vpscan
