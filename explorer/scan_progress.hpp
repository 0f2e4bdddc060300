#pragma once

// The progress of a scan as its options ask for it: a bar on a terminal (--progress auto or
// always), a log of plain lines (--progress log, or always when standard error is no terminal), and
// in log mode or under Slurm (SLURM_JOB_ID set) a first line of the settings and a last one of the
// summary. vpexplore and vpexplore-mpi show it alike.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "explorer/cli.hpp"
#include "explorer/progress_options.hpp"
#include "explorer/scan_checkpoint.hpp"
#include "io/progress_meter.hpp"

namespace vpscan {

// "scan starts: SETTINGS; 10000 units of 1e+06 points, 0 done; 8 threads[; checkpoint F every 60 s][;
// Slurm job J]", or "scan resumes F: ..." with the units already done. `workers` says who sweeps
// ("8 threads", "3 ranks x 8 threads"); `slurm_job` is SLURM_JOB_ID (empty: not under Slurm).
std::string scan_start_line(const scan_options& options, const scan_start& start, std::string_view workers,
                            std::string_view slurm_job);

class scan_progress {
 public:
  // Shows the start line when it should and starts the display; `units_done` counts the finished
  // units, those of the start included; `threads` is the number of sweeping threads in all.
  scan_progress(const scan_options& options, const scan_start& start, const std::atomic<std::uint64_t>& units_done,
                unsigned threads, std::string_view workers, std::ostream& err);
  // A checkpoint saved with `units_done` units finished: one line in log mode.
  void saved(std::uint64_t units_done);
  // The scan ended: the summary, on a terminal after a bar, always in log mode or under Slurm.
  void finished();
  // The scan was stopped: the display ends without a summary.
  void stopped();

 private:
  const scan_options& options_;
  const scan_start& start_;
  std::ostream& err_;
  unsigned threads_;
  std::uint64_t units_;
  bool announced_ = false;
  std::chrono::steady_clock::time_point began_;
  std::optional<progress_meter> meter_;
};

}  // namespace vpscan
