#pragma once

// The dispatch of a parsed vpexplore command line, shared by vpexplore and vpexplore-mpi: they
// differ only in how a scan runs.

#include <functional>

#include "explorer/cli.hpp"
#include "explorer/frontier_command.hpp"

namespace vpscan {

// Runs `command`: a bad command line (status 2, the message and the usage hint), help or version
// text (status 1 with one line when it cannot be written), scan through `scan`, plot, frontier,
// merge and point. Output on standard output, messages on standard error. Returns the exit status.
int run_command(const parsed_command& command, const std::function<int(const scan_options&)>& scan);

// As run_command, with the frontier run through `frontier`.
int run_command(const parsed_command& command, const std::function<int(const scan_options&)>& scan,
                const std::function<int(const frontier_options&)>& frontier);

}  // namespace vpscan
