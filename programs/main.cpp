// Entry of the three programs; the build fixes REFERENCE_LIST (a or b), SCAN_CROSSED and PROGRAM_NAME.
// Arguments, standard input and the environment are never read.

#include <iostream>

#include "io/standard_descriptors.hpp"
#include "programs/program.hpp"

int main() {
  vpscan::hold_standard_descriptors();
  const vpscan::program_definition program{PROGRAM_NAME, vpscan::reference_list::REFERENCE_LIST, SCAN_CROSSED};
  return vpscan::run_program(program, 100, 1000, std::cout, std::cerr);
}
