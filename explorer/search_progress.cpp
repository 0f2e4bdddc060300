/*
 * Turns a frontier search's settings, live counters and result into the text a user sees while it
 * runs. The constructor may print a start line and may start a meter; these are two separate
 * choices, kept in announced_ and meter_. From then on saved adds notes, and the run closes with
 * finished, which can give a summary, or stopped, which gives none. With no meter, saved and
 * stopped do nothing.
 */
#include "explorer/search_progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "io/curve.hpp"
#include "io/error_line.hpp"
#include "io/progress_text.hpp"
#include "io/reason_text.hpp"
#include "model/mode_names.hpp"

namespace vpscan {

std::string frontier_workers(unsigned threads, int ranks) {
  const std::string on_each = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
  if (ranks <= 0) return on_each;
  return std::to_string(ranks) + (ranks == 1 ? " rank x " : " ranks x ") + on_each;
}

std::string frontier_start_line(const frontier_options& options, const frontier_settings& settings,
                                const frontier_start& start, std::string_view workers, std::string_view slurm_job) {
  // The wording follows options.resume_path alone; `start` only supplies the number of finished
  // slots and the checkpoint path.
  const bool resumed = !options.resume_path.empty();
  std::string line = (resumed ? "frontier resumes " + options.resume_path + ": " : std::string("frontier starts: ")) +
                     slots_phrase(static_cast<double>(settings.slots)) + ", " +
                     vp_window_phrase(settings.vp_low, settings.vp_high) + ", " +
                     pairing_phrase(pairing_name(settings.crossed)) + ", tolerance " + number_text(settings.tolerance) +
                     ", at most " + std::to_string(settings.max_boxes) + " boxes a slot";
  if (settings.time_limit > 0.0) line += ", time limit " + number_text(settings.time_limit) + " s";
  if (resumed) line += "; " + std::to_string(start.finished.size()) + " of " + counted(settings.slots, "slot") + " done";
  line += "; " + std::string(workers);
  if (!start.checkpoint_path.empty()) {
    line += "; checkpoint " + start.checkpoint_path + " every " + number_text(options.checkpoint_every) + " s";
  }
  if (!slurm_job.empty()) line += "; Slurm job " + std::string(slurm_job);
  return line;
}

std::string frontier_summary(const frontier_result& result, double seconds, unsigned threads) {
  std::size_t certified = 0, open = 0, empty = 0;
  for (const frontier_slot& k : result.slots) {
    if (k.status == slot_status::certified) ++certified;
    if (k.status == slot_status::open) ++open;
    if (k.status == slot_status::empty) ++empty;
  }
  // Three significant digits below a minute, so 12.345 s reads "12.3 s"; from 60 s on
  // duration_text takes over.
  char time[32];
  std::snprintf(time, sizeof time, "%.3g s", seconds);
  return std::string(program_prefix) + "frontier of " + std::to_string(result.slots.size()) +
         (result.slots.size() == 1 ? " slot" : " slots") + " in " +
         (seconds < 60.0 ? std::string(time) : duration_text(seconds)) + " on " + std::to_string(threads) +
         (threads == 1 ? " thread: " : " threads: ") + std::to_string(result.boxes) +
         (result.boxes == 1 ? " box; " : " boxes; ") + std::to_string(certified) + " certified, " +
         std::to_string(open) + " open, " + std::to_string(empty) + " empty";
}

// A `ranks` of 0 counts as one process for threads_, which would otherwise be 0; 3 ranks of 8
// threads give 24. began_ is set here, so the summary's time runs from construction to finished.
search_progress::search_progress(const frontier_options& options, const frontier_settings& settings, int ranks,
                                 const frontier_start& start, const frontier_progress& counters, std::ostream& err)
    : err_(err),
      checkpoint_path_(start.checkpoint_path),
      slots_(settings.slots),
      threads_(settings.threads * static_cast<unsigned>(std::max(ranks, 1))),
      began_(std::chrono::steady_clock::now()) {
  const std::optional<progress_style> style = progress_style_of(options.progress, ::isatty(STDERR_FILENO) == 1);
  const std::string_view job = slurm_job_id();
  announced_ = announces(options.progress, style, job);
  // Printed before the meter starts, so the start line precedes its output.
  if (announced_) report_line(err_, frontier_start_line(options, settings, start, frontier_workers(settings.threads, ranks), job));
  // Without a style meter_ stays empty, but announced_ may still be true and earn a closing
  // summary through err_.
  if (!style) return;
  progress_work work;
  // The meter gets the addresses of the counters, not their values, so `counters` must stay alive
  // while it runs.
  work.done = &counters.slots_done;
  work.total = settings.slots;
  work.counted = &counters.boxes;
  work.rate_unit = "boxes";
  work.unit_name = "slots";
  work.what = "frontier";
  meter_.emplace(stderr, *style, work, progress_interval(options.progress_every));
}

void search_progress::finished(const frontier_result& result) {
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - began_;
  const std::string summary = frontier_summary(result, wall.count(), threads_);
  if (meter_) {
    meter_->stop(summary);
  } else if (announced_) {
    // frontier_summary starts with program_prefix, which the meter is handed as it is; here it is
    // cut off before report_line.
    report_line(err_, summary.substr(program_prefix.size()));
  }
}

// meter_, checkpoint_path_ and slots_ are not reassigned after construction, so callers on other
// threads only read them; concurrent calls of note are left to the meter.
void search_progress::saved(std::size_t slots_done) {
  if (meter_) {
    meter_->note("checkpoint saved in " + checkpoint_path_ + " (" + std::to_string(slots_done) + " of " +
                 counted(slots_, "slot") + " done)");
  }
}

void search_progress::stopped() {
  if (meter_) meter_->stop();
}

}  // namespace vpscan
