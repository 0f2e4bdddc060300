#pragma once

// The checks on a checkpoint's name that scan and frontier share: which files it may not be, and
// why an existing file may not become a new run's checkpoint.

#include <functional>
#include <string>
#include <vector>

namespace vpscan {

// The names of a checkpointed run's files, as its command line gave them (empty: not given).
struct checkpoint_names {
  std::string checkpoint;  // --checkpoint
  std::string resume;      // --resume
  std::string output;      // -o; empty or "-": standard output
  std::string plot;        // --plot
  // --resume's file, else --checkpoint's.
  const std::string& name() const { return resume.empty() ? checkpoint : resume; }
};

// Why the checkpoint may not be used beside the run's other files, or empty: --checkpoint naming
// another file than --resume, or the checkpoint being the listing's file (standard output
// included) or the picture's. `run` names the run in the message ("scan", "search").
std::string checkpoint_names_problem(const checkpoint_names& names, const std::string& run);

// Why a new run may not start on the existing file `path` as its checkpoint: in use by a running
// `run`, not a regular file, a checkpoint of this very run (`of_this_run` says so of its bytes), or
// simply there, as it is never overwritten.
std::string existing_checkpoint_problem(const std::string& path, const std::string& run,
                                        const std::function<bool(const std::vector<unsigned char>&)>& of_this_run);

}  // namespace vpscan
