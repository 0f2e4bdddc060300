#pragma once

// The checkpoint rules of a scan: what --resume and --checkpoint allow, and saving a state.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "explorer/cli.hpp"
#include "io/checkpoint_file.hpp"
#include "sweep/sweep_job.hpp"
#include "sweep/sweep_state.hpp"

namespace vpscan {

struct scan_start {
  sweep_state state;
  std::string checkpoint_path;  // where the scan saves its state; empty: nowhere
  // The checkpoint, claimed for the life of the scan (checkpoint_file); null without one.
  std::shared_ptr<checkpoint_file> checkpoint;
  int status = 0;  // non-zero: the scan must not run; `error` says why
  std::string error;
};

// Applies --resume and --checkpoint to `options`, whose settings become the checkpoint's when
// resuming. Refuses (status 2) a missing, damaged or foreign checkpoint, settings that contradict
// it, a checkpoint that another running scan holds, one that is not a regular file, one that is the
// same file as -o, standard output or --plot, --checkpoint onto an existing file and --checkpoint
// with --resume of another file; a checkpoint that cannot be written gives status 1. A new
// checkpointed scan saves its empty state at once, so a bad path fails before the sweep.
scan_start resolve_scan_start(scan_options& options);

// Saves `state` atomically into the scan's checkpoint (none: nothing); false after writing a
// warning line to `err`.
bool save_checkpoint(const scan_start& start, const sweep_state& state, std::ostream& err);
// The same of a state's encoded bytes (io/checkpoint.hpp).
bool save_checkpoint(const scan_start& start, const std::vector<unsigned char>& bytes, std::ostream& err);
// The same of the running `job`'s state, encoded from its own table as its threads go on (not from
// a copy); `saved_units` is set to the number of finished units saved.
bool save_checkpoint(const scan_start& start, sweep_job& job, std::uint64_t& saved_units, std::ostream& err);

}  // namespace vpscan
