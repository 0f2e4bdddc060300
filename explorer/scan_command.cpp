/*
 * Runs a scan from checked options to written listing and picture. run_scan_with does everything
 * around the sweep in a fixed order: output names, memory, checkpoint, opening the outputs, the
 * engine, then the listing and last the plot, and a failing step ends the run with its status. The
 * engine is passed in; sweep_here is the one for this process's threads. It polls the job from the
 * calling thread, saves the checkpoint in between, and returns either a result or an exit status.
 */
#include "explorer/scan_command.hpp"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

#include "explorer/listing_outputs.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/scan_progress.hpp"
#include "explorer/scan_stop.hpp"
#include "io/atomic_file.hpp"
#include "io/error_line.hpp"
#include "io/interrupt.hpp"
#include "io/path_parts.hpp"
#include "io/reason_text.hpp"
#include "io/scan_listing.hpp"
#include "model/mode_names.hpp"
#include "sweep/memory_need.hpp"
#include "sweep/sweep_job.hpp"
#include "sweep/unit_schedule.hpp"

namespace vpscan {

namespace {

// The local engine: the sweep on this process's threads, checkpointing when asked to.
scan_outcome sweep_here(const scan_options& options, scan_start& start, std::ostream& err) {
  const unsigned threads = options.threads != 0 ? options.threads : available_threads();
  const auto& axes = options.settings.axes;
  // One unit is one pair of a_0 and b_0 values, so 100 by 100 values make 10000 units before the
  // part is cut out. The first count is widened so that the product is formed in 64 bits.
  const std::uint64_t units = part_size(std::uint64_t{axes[axis_a_0].count} * axes[axis_b_0].count, start.state.part);
  // Begins at the units already finished, so that a resumed scan's display does not start from
  // nothing. It is declared before the display and the job because both are given its address and
  // must be gone before it is.
  std::atomic<std::uint64_t> units_done{start.state.finished.count()};
  scan_progress progress(options, start, units_done, threads,
                         std::to_string(threads) + (threads == 1 ? " thread" : " threads"), err);
  const bool checkpointing = !start.checkpoint_path.empty();
  std::optional<interrupt_request> interrupts;
  if (checkpointing) {
    // The temporaries' handlers first, so that the first save's temporary does not put them over
    // the stop request (a resumed scan to standard output has opened no file yet).
    catch_signals_for_temporaries();
    interrupts.emplace();
  }
  // Without a checkpoint there is nothing to save on a signal, so the job gets no flag to watch
  // and the stopped branch below cannot be reached.
  const std::atomic<bool>* cancel = checkpointing ? &interrupt_request::flag() : nullptr;
  const auto began = std::chrono::steady_clock::now();
  const unit_set skipped = start.state.finished;  // the units the source does not hand out
  pending_units source(skipped);
  // The winners move from the start state into the job, so from here on the state to save is the
  // job's and no longer the one in start.
  sweep_job job(take_winners(start.state), threads, source, &units_done, cancel);
  const auto every = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(options.checkpoint_every));
  auto next_save = began + every;
  // The wait doubles as the clock for saves: it returns at least every 20 ms or so until the job
  // ends, and a due save is noticed then.
  while (!job.wait_for(std::chrono::milliseconds(20))) {
    if (checkpointing && std::chrono::steady_clock::now() >= next_save) {
      std::uint64_t saved_units = 0;
      // A failed save has written its warning and the sweep goes on; the next try comes a full
      // interval later.
      if (save_checkpoint(start, job, saved_units, err)) progress.saved(saved_units);
      // Counted from the end of the save, so that slow saves do not follow each other without a
      // pause: with 60 s between saves, one that runs from 60 s to 65 s puts the next at 125 s.
      next_save = std::chrono::steady_clock::now() + every;
    }
  }
  sweep_state done = job.take_state();
  const bool stopped = cancel != nullptr && cancel->load();
  // The last save comes before the stop is handled, so that a stopped scan leaves all its finished
  // units on disk. Without a checkpoint this is true and nothing is written.
  const bool saved = !checkpointing || save_checkpoint(start, done, err);
  if (checkpointing && saved) progress.saved(done.finished.count());
  if (stopped) {
    progress.stopped();
    report_stopped_scan(err, options, start.checkpoint_path, done.finished.count(), units, saved, "vpexplore");
    // The shell's convention for death by a signal: SIGINT, 2, gives 130 and SIGTERM, 15, gives
    // 143.
    return 128 + caught_signal();
  }
  progress.finished();
  // This uses up the winner table, so it must stay after the save and the count above.
  return std::move(done.winners).to_result(done.settings, done.out_of_range);
}

// The --plot picture of a finished scan; its legend is the output file's name, else "scan".
int plot_scan(const scan_options& options, const sweep_result& result, atomic_file& picture, std::ostream& err) {
  std::string legend = options.output_path == "-" ? "" : base_of(options.output_path);
  if (legend.empty()) legend = "scan";
  any_listing listing;
  listing.curve = curve_of_table(result.table, legend, scan_description(options.settings));
  listing.rows = listing_rows(result.table);
  const picture_target target{options.plot_path};
  checked<plot_figure> figure = figure_of_listings({listing}, plot_panel_kind::none, target.width, target.height,
                                                   *picture_format_of(target.output));
  return draw_figure(std::move(*figure), target, picture, err);
}

std::string gib(std::uint64_t bytes) {
  // Three significant digits in units of 2^30 bytes: 1610612736 gives "1.5 GiB".
  char text[32];
  std::snprintf(text, sizeof text, "%.3g GiB",
                static_cast<double>(bytes) / static_cast<double>(std::uint64_t{1} << 30));
  return text;
}

// Why a scan of `settings` cannot fit in what the process may take (memory_need.hpp), or empty.
std::string memory_refusal(const scan_options& options, const sweep_settings& settings) {
  const unsigned threads = options.threads != 0 ? options.threads : available_threads();
  // A resumed scan counts as checkpointed even without --checkpoint, because it saves back into
  // the file it came from.
  const bool resumed = !options.resume_path.empty();
  const bool checkpointed = resumed || !options.checkpoint_path.empty();
  const memory_amount need = scan_memory_need(settings, threads, resumed, checkpointed), have = available_memory();
  // Resident memory and address space are separate limits, and either can refuse the scan. A need
  // exactly equal to what is available passes.
  if (need.resident > have.resident) {
    return "the scan needs about " + gib(need.resident) + " of memory, more than the " + gib(have.resident) +
           " available";
  }
  if (need.address_space > have.address_space) {
    return "the scan needs about " + gib(need.address_space) + " of address space, more than the limit of " +
           gib(have.address_space);
  }
  return {};
}

}  // namespace

void warn_out_of_range(std::ostream& err, std::uint64_t out_of_range, std::size_t slots, moment_mode moment) {
  if (out_of_range == 0) return;
  report_warning(err, counted(out_of_range, "point") + " had vp outside the " + counted(slots, "slot") + " and " +
                          (out_of_range == 1 ? "was" : "were") + " not stored" +
                          (moment == moment_mode::strict
                               ? ": the strict moment is ill-conditioned where a and b are close, so on fine grids "
                                 "its vp and s are wrong and so is this listing; --moment accurate avoids it"
                               : ""));
}

void report_out_of_range(std::ostream& err, std::uint64_t out_of_range, const sweep_settings& settings, bool terminal) {
  // A user's own window is expected to leave points out, so only the default window earns the
  // warning.
  if (default_vp_window(settings)) {
    warn_out_of_range(err, out_of_range, settings.slots, settings.moment);
    return;
  }
  if (out_of_range == 0 || !terminal) return;
  report_line(err, counted(out_of_range, "point") + " had vp outside the window " + number_text(settings.vp_lo) + ":" +
                       number_text(settings.vp_hi) + " and " + (out_of_range == 1 ? "was" : "were") + " not stored");
}

int run_scan_with(scan_options options, std::ostream& out, std::ostream& err, const scan_engine& engine) {
  listing_outputs outputs(options.output_path, options.plot_path, err);
  if (outputs.status() != 0) return outputs.status();
  // Before any table is made: a new scan's settings are the options', a resumed one's the file's.
  if (options.resume_path.empty()) {
    // This must come before resolve_scan_start, which builds the empty state and writes the
    // checkpoint: a scan too large for memory is thus refused with no file made.
    if (const std::string refusal = memory_refusal(options, options.settings); !refusal.empty()) {
      report_line(err, refusal);
      return 2;
    }
  }
  scan_start start = resolve_scan_start(options);
  // A resumed scan can be judged only now, since its settings were unknown until the file was
  // decoded.
  if (start.status == 0 && !options.resume_path.empty()) {
    if (const std::string refusal = memory_refusal(options, start.state.settings); !refusal.empty()) {
      report_line(err, refusal);
      return 2;
    }
  }
  if (start.status != 0) {
    report_line(err, start.error);
    return start.status;
  }
  // The outputs are opened before the sweep, so that an unwritable path fails at once, not after it.
  if (outputs.open(err) != 0) return outputs.status();
  const scan_outcome outcome = engine(options, start, err);
  // An engine that ended without a result has done its own reporting; its status is passed on and
  // no listing is written.
  if (const int* status = std::get_if<int>(&outcome)) return *status;
  // A part's result is its checkpoint, saved by the engine; vpexplore merge makes the listing.
  if (!start.state.part.whole()) {
    report_line(err, "part " + part_text(start.state.part) + " is finished: " + start.checkpoint_path);
    return 0;
  }
  const sweep_result& result = std::get<sweep_result>(outcome);
  // options.settings are the resolved ones here, rewritten from the file on resuming; options is a
  // copy, so the caller's stay as they were.
  report_out_of_range(err, result.out_of_range, options.settings, ::isatty(STDERR_FILENO) == 1);
  const auto write = [&](std::ostream& stream) {
    return write_scan_listing(stream, options.format, options.settings, result);
  };
  // A listing that could not be written ends the run before the picture is drawn.
  if (const int status = outputs.write_listing(out, write, err); status != 0) return status;
  atomic_file* picture = outputs.picture();
  return picture != nullptr ? plot_scan(options, result, *picture, err) : 0;
}

int run_scan(const scan_options& options, std::ostream& out, std::ostream& err) {
  return run_scan_with(options, out, err, sweep_here);
}

}  // namespace vpscan
