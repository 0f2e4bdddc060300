/*
 * Chains the stages of a run, each finished before the next starts, with the sweep's table handed
 * on to the listing.
 */
#include "programs/program.hpp"

#include <string>

#include "io/listing.hpp"
#include "sweep/fast_sweep.hpp"

namespace vpscan {

int run_program(const program_definition& program, std::uint32_t points, std::size_t slots, std::ostream& out,
                std::ostream& err) {
  write_reference_lines(err, program.list);
  sweep_result result = fast_sweep(uniform_settings(points, slots, program.crossed), [&err](std::uint32_t) {
    err << "RIV1" << '\n' << std::flush;
  });
  const std::string error = write_listing(out, result.table);
  // Released before the error is looked at, so the failing path gives the table up too.
  result.table.release();
  if (!error.empty()) {
    err << program.name << ": write error: " << error << '\n' << std::flush;
    return 1;
  }
  return 0;
}

}  // namespace vpscan
