#pragma once

// The progress of `vpexplore frontier` as --progress asks for it: slots finished out of the slot
// count, boxes per second and the time left, as a bar on a terminal or log lines; in log mode or
// under Slurm a first line of the settings and a last one of the summary.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "explorer/frontier_checkpoint.hpp"
#include "explorer/frontier_command.hpp"
#include "frontier/frontier_search.hpp"
#include "io/progress_meter.hpp"

namespace vpscan {

// "frontier starts: 1000 slots, vp window 0:1, direct pairing, tolerance 1e-09, at most 4000000
// boxes a slot[, time limit 60 s]; 8 threads[; checkpoint F every 60 s][; Slurm job J]", or
// "frontier resumes F: ...; 412 of 1000 slots done; 8 threads; ..." for a search resumed from `start`;
// `workers` says who searches ("8 threads", "3 ranks x 8 threads"; frontier_workers).
std::string frontier_start_line(const frontier_options& options, const frontier_settings& settings,
                                const frontier_start& start, std::string_view workers, std::string_view slurm_job);

// Who searches: "8 threads" in one process, "3 ranks x 8 threads" (ranks > 0) under MPI.
std::string frontier_workers(unsigned threads, int ranks);

// "vpexplore: frontier of 1000 slots in 12.3 s on 8 threads: 123456789 boxes; 990 certified, 2 open, 8 empty".
std::string frontier_summary(const frontier_result& result, double seconds, unsigned threads);

class search_progress {
 public:
  // Shows the first line when it should and starts the display on `counters`, which the search
  // given `settings` counts into; `ranks` as for frontier_workers, each rank on settings.threads
  // threads (the summary counts them all).
  search_progress(const frontier_options& options, const frontier_settings& settings, int ranks,
                  const frontier_start& start, const frontier_progress& counters, std::ostream& err);
  // The search ended with `result`: the summary, on a terminal after a bar, always in log mode or
  // under Slurm.
  void finished(const frontier_result& result);
  // A stop ended the search early: the bar or log ends without a summary.
  void stopped();
  // A checkpoint saved with `slots_done` slots: one line in log mode. Safe from any thread.
  void saved(std::size_t slots_done);

 private:
  std::ostream& err_;
  std::string checkpoint_path_;
  std::size_t slots_;
  unsigned threads_;
  bool announced_ = false;
  std::chrono::steady_clock::time_point began_;
  std::optional<progress_meter> meter_;
};

}  // namespace vpscan
