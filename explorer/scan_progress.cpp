/*
 * Shows the user how a scan stands, from a start line through a live display to a summary. The
 * constructor picks the style, writes the start line if the run announces itself, and only then
 * starts the meter, which reads the caller's counter. Afterwards saved may be called many times,
 * and the scan ends with either finished or stopped. The object keeps references to the options,
 * the start and the stream, so these must outlive it.
 */
#include "explorer/scan_progress.hpp"

#include <unistd.h>

#include <vector>

#include "io/curve.hpp"
#include "io/error_line.hpp"
#include "io/progress_text.hpp"
#include "io/reason_text.hpp"

namespace vpscan {

namespace {

double points_per_unit(const sweep_settings& settings) {
  // The three axes that are not part of a unit's key: 100 values on each give 1e+06 points.
  // Multiplying as doubles keeps large grids from overflowing an integer.
  const auto& axes = settings.axes;
  return static_cast<double>(axes[axis_beta_0].count) * static_cast<double>(axes[axis_beta_1].count) *
         static_cast<double>(axes[axis_gamma_0].count);
}

}  // namespace

std::string scan_start_line(const scan_options& options, const scan_start& start, std::string_view workers,
                            std::string_view slurm_job) {
  const sweep_settings& settings = start.state.settings;
  // A resumed scan says so even if its file has no finished unit yet, because the path alone
  // decides then.
  std::string line = start.state.finished.count() == 0 && options.resume_path.empty()
                         ? std::string("scan starts: ")
                         : "scan resumes " + options.resume_path + ": ";
  const std::vector<std::string> phrases = scan_description(settings);
  for (std::size_t i = 0; i < phrases.size(); ++i) line += (i == 0 ? "" : ", ") + phrases[i];
  const std::uint64_t done = start.state.finished.count();
  const double points = points_per_unit(settings);
  if (!start.state.part.whole()) line += "; part " + part_text(start.state.part);
  // The finished set spans the whole grid, so its size is cut to the part: the total is what this
  // scan has to reach.
  line += "; " + counted(part_size(start.state.finished.size(), start.state.part), "unit") + " of " +
          number_text(points) + (points == 1 ? " point, " : " points, ") +
          (done == 0 ? std::string("none") : std::to_string(done)) + " done; " + std::string(workers);
  if (!start.checkpoint_path.empty()) {
    line += "; checkpoint " + start.checkpoint_path + " every " + number_text(options.checkpoint_every) + " s";
  }
  if (!slurm_job.empty()) line += "; Slurm job " + std::string(slurm_job);
  return line;
}

scan_progress::scan_progress(const scan_options& options, const scan_start& start,
                             const std::atomic<std::uint64_t>& units_done, unsigned threads, std::string_view workers,
                             std::ostream& err)
    : options_(options),
      start_(start),
      err_(err),
      threads_(threads),
      units_(part_size(start.state.finished.size(), start.state.part)),
      began_(std::chrono::steady_clock::now()) {
  const std::optional<progress_style> style = progress_style_of(options.progress, ::isatty(STDERR_FILENO) == 1);
  const std::string_view job = slurm_job_id();
  announced_ = announces(options.progress, style, job);
  // Written before the meter exists, so that the line cannot land in the middle of a bar.
  if (announced_) report_line(err_, scan_start_line(options, start, workers, job));
  // Without a style there is no meter, and saved and stopped do nothing; finished may still write
  // its summary under Slurm.
  if (!style) return;
  progress_work work;
  work.done = &units_done;
  work.total = units_;
  work.points_per_unit = points_per_unit(start.state.settings);
  meter_.emplace(stderr, *style, work, progress_interval(options.progress_every));
}

void scan_progress::saved(std::uint64_t units_done) {
  if (meter_) {
    meter_->note("checkpoint saved in " + start_.checkpoint_path + " (" + std::to_string(units_done) + " of " +
                 counted(units_, "unit") + " done)");
  }
}

void scan_progress::finished() {
  // Time since this object was made, so a resumed scan's earlier runs are not in it.
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - began_;
  std::vector<std::uint32_t> counts;
  for (const auto& axis : start_.state.settings.axes) counts.push_back(axis.count);
  const std::string summary = sweep_summary(counts, wall.count(), threads_);
  // A bar is drawn on a terminal only, where it writes the summary itself; a log always does.
  if (meter_) {
    meter_->stop(summary);
  } else if (announced_) {
    // The summary's leading program prefix is cut off because report_line is given bare messages
    // and would otherwise show it twice.
    report_line(err_, summary.substr(program_prefix.size()));
  }
}

void scan_progress::stopped() {
  if (meter_) meter_->stop();
}

}  // namespace vpscan
