// vpexplore: grid scans, single model points and frontier plots from the command line. Data on
// standard output, one-line errors on standard error; exit status 0, 1 after a failed write, 2 for a
// bad command line, a listing that cannot be read or a picture that could not be drawn.

#include <exception>
#include <iostream>

#include "explorer/cli.hpp"
#include "explorer/frontier_command.hpp"
#include "explorer/run_command.hpp"
#include "explorer/scan_command.hpp"
#include "io/error_line.hpp"
#include "io/interrupt.hpp"
#include "io/standard_descriptors.hpp"

int main(int argc, char** argv) try {
  using namespace vpscan;
  hold_standard_descriptors();
  return run_command(
      parse_command_line(argc, argv),
      [](const scan_options& options) {
        const int status = run_scan(options, std::cout, std::cerr);
        end_by_caught_signal();  // a checkpointed scan stopped by SIGINT, SIGTERM or SIGHUP, its checkpoint saved
        return status;
      },
      [](const frontier_options& options) {
        const int status = run_frontier(options, std::cout, std::cerr);
        // A checkpointed search stopped by SIGINT, SIGTERM or SIGHUP, its checkpoint saved; one whose
        // every slot had its result when the signal came has written its output and ends normally.
        if (caught_signal() != 0 && status == 128 + caught_signal()) end_by_caught_signal();
        return status;
      });
} catch (const std::exception& error) {  // out of memory, no thread: the stack unwinds, no partial file stays
  vpscan::report_line(std::cerr, error.what());
  return 1;
}
