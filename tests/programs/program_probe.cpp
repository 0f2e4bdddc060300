// A run of the program on a 3-point grid, for tests of the real standard streams.

#include <iostream>

#include "programs/program.hpp"

int main() {
  using namespace vpscan;
  return run_program(program_definition{"vpscan", reference_list::a, false}, 3, 1000, std::cout, std::cerr);
}
