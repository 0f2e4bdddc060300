#pragma once

// The checkpoint rules of a scan: what --resume and --checkpoint allow, and saving a state.

#include <ostream>
#include <string>

#include "explorer/cli.hpp"
#include "sweep/sweep_state.hpp"

namespace vpscan {

struct scan_start {
  sweep_state state;
  std::string checkpoint_path;  // where the scan saves its state; empty: nowhere
  int status = 0;               // non-zero: the scan must not run; `error` says why
  std::string error;
};

// Applies --resume and --checkpoint to `options`, whose settings become the checkpoint's when
// resuming. Refuses (status 2) a missing, damaged or foreign checkpoint, settings that contradict
// it, and --checkpoint onto an existing file; a checkpoint that cannot be written gives status 1.
// A new checkpointed scan saves its empty state at once, so a bad path fails before the sweep.
scan_start resolve_scan_start(scan_options& options);

// Saves `state` atomically to `path`; false after writing a warning line to `err`.
bool save_checkpoint(const std::string& path, const sweep_state& state, std::ostream& err);

}  // namespace vpscan
