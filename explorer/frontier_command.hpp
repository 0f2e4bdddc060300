#pragma once

// `vpexplore frontier`: the certified frontier per vp slot, its listing and its picture.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "explorer/progress_options.hpp"
#include "frontier/frontier_certificate.hpp"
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
  check_arithmetic verify_with = check_arithmetic::project;  // --verify-with: the enclosures it uses
  std::string checkpoint_path;   // --checkpoint: save the finished slots there; empty: none
  double checkpoint_every = 60.0;  // --checkpoint-every, seconds
  std::string resume_path;       // --resume: continue the search saved there; empty: a new search
  std::vector<std::string> given;  // the settings options given on the command line ("--slots", ...)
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
// With options.checkpoint_path or options.resume_path (explorer/frontier_checkpoint.hpp), the
// finished slots are saved every options.checkpoint_every seconds and at the end; SIGINT, SIGTERM or
// SIGHUP then stops the search, saves and returns 128 + the signal after saying how to continue.
int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err);

// What a search continues from and reports to.
struct frontier_run {
  std::vector<bool> finished;  // per slot: its result is known already (a checkpoint's), so it is not searched
  // When set, called with each searched slot's result as it arrives, from any thread (concurrently).
  std::function<void(const frontier_slot&)> slot_done;

  // The next slot of `slots` to search that is not finished, with `taken` the count handed out so
  // far (starting at 0); nothing once all are. Safe to call from many threads at once. Slots go from
  // the last down, as search_frontier's own threads take them (frontier_search.hpp says why).
  std::optional<std::size_t> next_to_search(std::atomic<std::size_t>& taken, std::size_t slots) const;
};

// What runs the search for run_frontier_with (search_frontier in one process), given the settings
// with their threads counted and settings.stop set when a stop must end the search early; the
// slots `run` holds finished are left as frontier_slot{}. Called once the outputs are open.
using frontier_engine = std::function<frontier_result(const frontier_settings&, const frontier_run&)>;

// How a front other than vpexplore names itself and ends a stopped search.
struct frontier_front {
  std::string program = "vpexplore";  // the words that start it, for the command that continues a search
  int stopped_status = 0;             // the status of a search stopped by a signal; 0: 128 + the signal
  int ranks = 0;  // the MPI ranks searching, each on the settings' threads; 0: one process without MPI
};

// As run_frontier, with the search run by `engine`, which may run slots elsewhere: with
// settings.record_cover it must give each slot's cover as the slot's search set it aside.
int run_frontier_with(const frontier_options& options, std::ostream& out, std::ostream& err,
                      const frontier_engine& engine, const frontier_front& front);

// The engine of one process: search_frontier on the slots `run` does not hold finished.
frontier_result search_here(const frontier_settings& settings, const frontier_run& run);

}  // namespace vpscan
