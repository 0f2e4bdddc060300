#pragma once

// The checkpoint rules of a frontier search: what --resume and --checkpoint allow, and the record
// of the finished slots that is saved.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "explorer/frontier_command.hpp"
#include "frontier/frontier_search.hpp"
#include "io/checkpoint_file.hpp"

namespace vpscan {

struct frontier_start {
  std::vector<frontier_slot> finished;  // the slots the checkpoint holds, in slot order
  std::string checkpoint_path;          // where the search saves its state; empty: nowhere
  // The checkpoint, claimed for the life of the search (checkpoint_file); null without one.
  std::shared_ptr<checkpoint_file> checkpoint;
  int status = 0;  // non-zero: the search must not run; `error` says why
  std::string error;
};

// Applies --resume and --checkpoint to `options`, whose settings become the checkpoint's when
// resuming (the thread count and time limit stay the command line's). Refuses (status 2) a missing,
// damaged or foreign checkpoint, settings that contradict it, a checkpoint that another running
// search holds, one that is not a regular file, one that is the same file as -o, standard output or
// --plot, --checkpoint onto an existing file and --checkpoint with --resume of another file; a
// checkpoint that cannot be written gives status 1. A new checkpointed search saves its empty state
// at once, so a bad path fails before the search.
frontier_start resolve_frontier_start(frontier_options& options);

// The finished slots of a checkpointed search, saved into its checkpoint. A slot the time limit
// stopped is not kept: a resumed search runs it again with a budget of its own.
class frontier_record_keeper {
 public:
  // Starts from the checkpoint's slots, saving into start.checkpoint (none: nothing is saved).
  frontier_record_keeper(const frontier_start& start, const frontier_settings& settings, double every_seconds,
                         std::ostream& err);
  // Notes a slot as its search ends, and saves when `every_seconds` have passed since the last
  // save. Safe to call from several threads at once.
  void slot_done(const frontier_slot& slot);
  // Saves now; false after writing a warning line to `err`.
  bool save();
  // Called after each save that succeeds, with the slots it holds (from the thread that saved).
  void on_save(std::function<void(std::size_t)> saved) { saved_ = std::move(saved); }
  // Slots kept so far.
  std::size_t finished() const;

 private:
  bool save_locked();
  std::shared_ptr<checkpoint_file> checkpoint_;
  frontier_settings settings_;
  std::chrono::duration<double> every_;
  std::ostream& err_;
  mutable std::mutex mutex_;
  std::vector<std::optional<frontier_slot>> slots_;
  std::size_t kept_ = 0;
  std::chrono::steady_clock::time_point next_save_;
  std::function<void(std::size_t)> saved_;
};

}  // namespace vpscan
