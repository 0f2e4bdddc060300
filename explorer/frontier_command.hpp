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
  std::string certificate_path;  // --certificate: the certificate written beside the listing; empty: none
  std::string verify_path;       // --verify: the certificate to re-prove instead of searching; empty: none
};

// Runs the search, writes its listing (io/frontier_listing.hpp) to `out` (or atomically to
// options.output_path) and draws the band into options.plot_path when set. A slot left open (budget
// or time) is reported on `err` as a warning line. Returns 0; 1 after a write failure; 2 when the
// picture is refused or cannot be drawn.
// With options.certificate_path, the certificate (io/frontier_certificate_file.hpp) is written too,
// opened before the search (1 when it cannot be written). With options.verify_path, no search: the
// certificate is read and checked against options.settings' slots, window and pairing; a line per
// slot not re-proved goes to `err` and the summary line to `out`. Returns 0 when every L is
// re-proved, 1 when one is not, 2 when the certificate cannot be read or is of other settings.
int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err);

// What runs the search for run_frontier_with (search_frontier in one process), given the settings
// with their threads counted; called once the outputs are open.
using frontier_engine = std::function<frontier_result(const frontier_settings&)>;

// As run_frontier, with the search run by `engine`, which may run slots elsewhere: --verify as
// run_frontier, --certificate refused (2, one line on `err`) before any work.
int run_frontier_with(const frontier_options& options, std::ostream& out, std::ostream& err,
                      const frontier_engine& engine);

}  // namespace vpscan
