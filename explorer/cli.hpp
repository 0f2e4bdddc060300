#pragma once

// The command line of vpexplore: its subcommands and options, parsed into plain option structs.
// The subcommands are scan, point, plot, frontier and merge.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "explorer/frontier_command.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/progress_options.hpp"
#include "io/listing_format.hpp"
#include "sweep/grid.hpp"
#include "sweep/grid_limits.hpp"
#include "sweep/scan_part.hpp"

namespace vpscan {


struct scan_options {
  sweep_settings settings;  // axes, slots, vp window, pairing, moment
  unsigned threads = 0;     // 0: every core the process may use
  listing_format format = listing_format::tsv;
  std::string output_path;  // empty: standard output
  progress_mode progress = progress_mode::automatic;
  std::string progress_every;  // --progress-every as given ("30", "5%"); empty: the default interval
  std::string plot_path;  // --plot: picture of the frontier; empty: none
  std::string checkpoint_path;      // --checkpoint: save the scan's state there; empty: none
  double checkpoint_every = 60.0;   // --checkpoint-every, seconds
  std::string resume_path;          // --resume: continue the scan saved there; empty: a new scan
  scan_part part;                   // --part K/N: only those units, into the checkpoint; whole: none
  std::vector<std::string> given;   // the settings options given on the command line ("--points", ...)
  std::array<bool, axis_count> axes_given{};  // the axes named by an --axis
};

// `vpexplore merge`: the parts' checkpoints into one listing.
struct merge_options {
  std::vector<std::string> inputs;
  std::string output_path;  // empty or "-": standard output
  listing_format format = listing_format::tsv;
};

struct point_options {
  bool from_input = false;  // `point -`: points from standard input, one a line; the five values unused
  double a_0 = 0, b_0 = 0, beta_0 = 0, beta_1 = 0, gamma_0 = 0;
  bool crossed = false;
  moment_mode moment = moment_mode::strict;
  listing_format format = listing_format::tsv;  // tsv or json; csv too with from_input
};

// --help or --version was asked for: the text for standard output, then exit status 0.
struct help_request {
  std::string text;
};

// The command line is wrong: a one-line reason naming the option, and the help command to suggest.
struct usage_error {
  std::string message;
  std::string help_hint;  // e.g. "Run with --help for more information."
};

// `vpexplore plot` parses straight into the plot command's request.
using parsed_command =
    std::variant<scan_options, point_options, plot_request, frontier_options, merge_options, help_request, usage_error>;

// Parses the whole command line (argv[0] included). Never prints and never exits.
parsed_command parse_command_line(int argc, const char* const* argv);

}  // namespace vpscan
