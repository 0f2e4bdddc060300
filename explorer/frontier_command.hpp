#pragma once

// `vpexplore frontier`: the certified frontier per vp slot, its listing and its picture.

#include <functional>
#include <ostream>
#include <string>

#include "explorer/progress_options.hpp"
#include "frontier/frontier_search.hpp"
#include "io/listing_format.hpp"

namespace vpscan {

struct frontier_options {
  frontier_settings settings;  // threads 0: every core the process may use
  listing_format format = listing_format::tsv;
  std::string output_path;  // empty: standard output
  std::string plot_path;    // --plot: picture of the band L..U; empty: none
  progress_mode progress = progress_mode::automatic;
  std::string progress_every;  // --progress-every as given; empty: the default interval
};

// Runs the search, writes its listing (io/frontier_listing.hpp) to `out` (or atomically to
// options.output_path) and draws the band into options.plot_path when set. A slot left open (budget
// or time) is reported on `err` as a warning line. Returns 0; 1 after a write failure; 2 when the
// picture is refused or cannot be drawn.
int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err);

// What runs the search for run_frontier_with (search_frontier in one process), given the settings
// with their threads counted; called once the outputs are open.
using frontier_engine = std::function<frontier_result(const frontier_settings&)>;

// As run_frontier, with the search run by `engine`.
int run_frontier_with(const frontier_options& options, std::ostream& out, std::ostream& err,
                      const frontier_engine& engine);

}  // namespace vpscan
