/*
 * Decides how a frontier search starts with respect to its checkpoint, and keeps the finished
 * slots while it runs. resolve_frontier_start either refuses, resumes a saved search or claims a
 * new file, and hands the claimed file on inside a frontier_start. frontier_record_keeper takes
 * that start, fills one entry per slot and rewrites the whole checkpoint from them. Searching
 * threads and the final save share its entries, so both go through one mutex.
 */
#include "explorer/frontier_checkpoint.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "explorer/checkpoint_names.hpp"
#include "io/error_line.hpp"
#include "io/frontier_checkpoint.hpp"

namespace vpscan {

namespace {

bool given(const frontier_options& options, const std::string& name) {
  return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// The file's settings with those given on the command line in their place.
frontier_settings wanted_settings(const frontier_options& options, const frontier_settings& file) {
  // Starting from the file's values means an option left at its default cannot contradict the
  // checkpoint. If the file has 500 slots and the default is 1000, a line without --slots keeps
  // 500 and agrees; an explicit --slots 1000 shows up as a difference.
  frontier_settings wanted = file;
  const frontier_settings& line = options.settings;
  if (given(options, "--slots")) wanted.slots = line.slots;
  if (given(options, "--vp-range")) wanted.vp_low = line.vp_low, wanted.vp_high = line.vp_high;
  if (given(options, "--pairing")) wanted.crossed = line.crossed;
  if (given(options, "--tolerance")) wanted.tolerance = line.tolerance;
  if (given(options, "--max-boxes")) wanted.max_boxes = line.max_boxes;
  return wanted;
}

frontier_start refused(int status, std::string error) { return frontier_start{{}, "", nullptr, status, std::move(error)}; }

checkpoint_names names_of(const frontier_options& options) {
  return {options.checkpoint_path, options.resume_path, options.output_path, options.plot_path};
}

std::string checkpoint_name(const frontier_options& options) { return names_of(options).name(); }

std::string checkpoint_names_problem(const frontier_options& options) {
  return vpscan::checkpoint_names_problem(names_of(options), "search");
}

std::string existing_checkpoint_problem(const std::string& path, const frontier_settings& settings) {
  // The predicate tells whether the bytes at `path` decode and hold exactly these settings; bytes
  // that do not decode count as no match.
  return vpscan::existing_checkpoint_problem(path, "search", [&](const std::vector<unsigned char>& bytes) {
    const checked<frontier_checkpoint> held = decode_frontier_checkpoint(bytes);
    return held.ok() && frontier_settings_difference(held->settings, settings).empty();
  });
}

frontier_start resume(frontier_options& options) {
  const std::string& path = options.resume_path;
  checked<checkpoint_file> file = checkpoint_file::open(path, "search");
  if (!file.ok()) return refused(2, "cannot resume " + file.error());
  checked<frontier_checkpoint> decoded = decode_frontier_checkpoint(file->bytes());
  if (!decoded.ok()) return refused(2, "cannot resume " + path + ": " + decoded.error());
  const frontier_settings& held = decoded->settings;
  // Compared before options.settings is overwritten below; the other way round, a contradicting
  // option would be lost unseen.
  if (const std::string difference = frontier_settings_difference(held, wanted_settings(options, held));
      !difference.empty()) {
    return refused(2, "--resume " + path + ": " + difference);
  }
  // Copied field by field, so settings not listed here, such as the thread count, stay as the
  // command line gave them.
  frontier_settings& s = options.settings;
  s.slots = held.slots, s.vp_low = held.vp_low, s.vp_high = held.vp_high, s.crossed = held.crossed;
  s.tolerance = held.tolerance, s.max_boxes = held.max_boxes;
  return frontier_start{std::move(decoded->finished), path, std::make_shared<checkpoint_file>(std::move(*file)), 0, ""};
}

// A slot as the checkpoint keeps it: without its cover.
frontier_slot without_cover(const frontier_slot& slot) {
  frontier_slot kept;
  kept.slot = slot.slot;
  kept.vp_range = slot.vp_range;
  kept.status = slot.status;
  kept.lower = slot.lower;
  kept.point = slot.point;
  kept.boxes = slot.boxes;
  return kept;
}

}  // namespace

// Without either option the default start, with status 0 and no file, lets the search run unsaved.
// Once the names are accepted, a resume path takes precedence and the checkpoint path is not
// looked at again.
frontier_start resolve_frontier_start(frontier_options& options) {
  if (checkpoint_name(options).empty()) return frontier_start{};
  if (const std::string problem = checkpoint_names_problem(options); !problem.empty()) return refused(2, problem);
  if (!options.resume_path.empty()) return resume(options);
  const std::string& path = options.checkpoint_path;
  struct stat info {};
  // What the name finally stands for, through its symlinks (a dangling one is written through).
  if (::stat(path.c_str(), &info) == 0) return refused(2, existing_checkpoint_problem(path, options.settings));
  checked<checkpoint_file> file = checkpoint_file::create(path, encode_frontier_checkpoint(options.settings, {}));
  if (!file.ok()) {
    // Created a moment ago by another run: refused as any existing file is.
    if (::stat(path.c_str(), &info) == 0) return refused(2, existing_checkpoint_problem(path, options.settings));
    return refused(1, "cannot write checkpoint " + file.error());
  }
  return frontier_start{{}, path, std::make_shared<checkpoint_file>(std::move(*file)), 0, ""};
}

// next_save_ is computed from every_, and members are initialised in the order of their
// declaration, so every_ must stay declared before next_save_.
frontier_record_keeper::frontier_record_keeper(const frontier_start& start, const frontier_settings& settings,
                                               double every_seconds, std::ostream& err)
    : checkpoint_(start.checkpoint),
      settings_(settings),
      every_(every_seconds),
      err_(err),
      slots_(settings.slots),
      next_save_(std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(every_)) {
  // The slot number indexes slots_ directly, so the checkpoint's slots must lie below
  // settings.slots and be listed once each for kept_ to be right.
  for (const frontier_slot& slot : start.finished) {
    slots_[slot.slot] = slot;
    ++kept_;
  }
}

void frontier_record_keeper::slot_done(const frontier_slot& slot) {
  if (slot.timed_out) return;
  const std::lock_guard lock(mutex_);
  // A slot reported again replaces its earlier result without being counted twice.
  if (!slots_[slot.slot]) ++kept_;
  slots_[slot.slot] = without_cover(slot);
  // The write happens with the mutex held, so other threads that end a slot meanwhile wait for it.
  if (checkpoint_ && std::chrono::steady_clock::now() >= next_save_) save_locked();
}

bool frontier_record_keeper::save() {
  const std::lock_guard lock(mutex_);
  return save_locked();
}

std::size_t frontier_record_keeper::finished() const {
  const std::lock_guard lock(mutex_);
  return kept_;
}

// The caller must hold mutex_. It is not recursive, so slot_done calls this rather than save(),
// and the saved_ callback, which runs under the lock too, must not call back into save() or
// finished().
bool frontier_record_keeper::save_locked() {
  // Moved on before the write and whatever its outcome, so a failing disk is tried again after
  // every_ seconds, not at each slot that ends.
  next_save_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(every_);
  if (!checkpoint_) return true;
  std::vector<frontier_slot> finished;
  finished.reserve(kept_);
  for (const std::optional<frontier_slot>& slot : slots_) {
    if (slot) finished.push_back(*slot);
  }
  const std::string error = checkpoint_->save(encode_frontier_checkpoint(settings_, finished));
  if (error.empty()) {
    if (saved_) saved_(kept_);
    return true;
  }
  report_warning(err_, "cannot write checkpoint " + error);
  return false;
}

}  // namespace vpscan
