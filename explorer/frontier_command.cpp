/*
 * Runs a frontier search from its options to its exit status, or re-proves a certificate instead.
 * Both public entry points lead to run_search, which settles the checkpoint, opens the outputs,
 * calls the engine, merges the checkpoint's slots into the result and then either reports a stop
 * or writes certificate, listing and picture in that order. The engine sees only settings and a
 * frontier_run: which slots to skip and whom to tell of each result. The record keeper and the
 * progress display are attached through these, so an engine need know neither.
 */
#include "explorer/frontier_command.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

#include "explorer/frontier_checkpoint.hpp"
#include "explorer/frontier_stop.hpp"
#include "explorer/gnuplot_plot.hpp"
#include "explorer/listing_outputs.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/scan_command.hpp"
#include "explorer/search_progress.hpp"
#include "io/atomic_file.hpp"
#include "io/error_line.hpp"
#include "io/exact_number.hpp"
#include "frontier/frontier_certificate.hpp"
#include "io/frontier_certificate_file.hpp"
#include "io/frontier_listing.hpp"
#include "io/interrupt.hpp"
#include "io/path_parts.hpp"
#include "io/reason_text.hpp"
#include "model/mode_names.hpp"

namespace vpscan {

namespace {

// The picture `vpexplore plot` draws from the search's JSON listing, legend the -o file name (or
// "frontier").
int draw_band(const frontier_options& options, const frontier_result& result, atomic_file& picture, std::ostream& err) {
  any_listing listing = listing_of_frontier(frontier_read_of(options.settings, result));
  listing.curve.title = options.output_path.empty() || options.output_path == "-" ? std::string("frontier")
                                                                                  : base_of(options.output_path);
  picture_target target;
  target.output = options.plot_path;
  checked<plot_figure> figure = figure_of_listings({listing}, plot_panel_kind::none, target.width, target.height,
                                                   *picture_format_of(target.output));
  if (!figure.ok()) {
    report_line(err, figure.error());
    return 2;
  }
  return draw_figure(std::move(*figure), target, picture, err);
}

// Re-proves the certificate at options.verify_path (see run_frontier).
int verify(const frontier_options& options, std::ostream& out, std::ostream& err) {
  const checked<frontier_certificate> certificate = read_certificate(options.verify_path);
  if (!certificate.ok()) {
    report_line(err, certificate.error());
    return 2;
  }
  const frontier_settings& s = options.settings;
  // Only slots, window and pairing must agree; a certificate made with another tolerance or box
  // budget is still checked.
  if (certificate->slots != s.slots || certificate->vp_low != s.vp_low || certificate->vp_high != s.vp_high ||
      certificate->crossed != s.crossed) {
    report_line(err, options.verify_path + ": a certificate of other settings (--slots " +
                         std::to_string(certificate->slots) + " --vp-range " + exact_number(certificate->vp_low) +
                         ":" + exact_number(certificate->vp_high) + " --pairing " +
                         (certificate->crossed ? "crossed" : "direct") + ")");
    return 2;
  }
  std::size_t failed = 0;
  const unsigned threads = s.threads == 0 ? available_threads() : s.threads;
  for (const slot_check& c : check_certificate(*certificate, options.verify_with, threads)) {
    if (c.failure.empty()) continue;
    ++failed;
    report_line(err, "slot " + std::to_string(c.slot) + " not re-proved: " + c.failure);
  }
  // The summary goes to `out` even when slots failed, after their lines on `err`; the status alone
  // tells a caller which case it was.
  out << "certificate of " << counted(certificate->slots, "slot") << ": "
      << (failed == 0 ? std::string("every L re-proved") : counted(failed, "slot") + " not re-proved") << "\n";
  return failed == 0 ? 0 : 1;
}

// The warning of the slots left open.
void warn_open_slots(const frontier_result& result, std::ostream& err) {
  std::size_t open = 0;
  double largest = 0.0;
  for (const frontier_slot& k : result.slots) {
    if (k.status != slot_status::open) continue;
    ++open;
    largest = std::max(largest, k.gap());
  }
  if (open > 0) {
    report_warning(err, counted(open, "slot") + " did not reach the tolerance" +
                            (result.timed_out ? " in the time limit" : "") + " (largest gap " + exact_number(largest) +
                            ")");
  }
}

// run_frontier and run_frontier_with.
int run_search(const frontier_options& given_options, std::ostream& out, std::ostream& err,
               const frontier_engine& engine, const frontier_front& front) {
  // Verification returns before any signal handling, checkpoint or output file is set up.
  if (!given_options.verify_path.empty()) return verify(given_options, out, err);
  // A stop of a checkpointed search ends it early, in normal code, so that its slots are saved;
  // caught from before the checkpoint exists, so that a stop at any moment after ends in a save.
  std::optional<interrupt_request> interrupts;
  if (!given_options.checkpoint_path.empty() || !given_options.resume_path.empty()) {
    catch_signals_for_temporaries();
    interrupts.emplace();
  }
  // A copy, because resuming replaces the settings with the checkpoint's. given_options keeps what
  // was typed, for the message that tells how to continue.
  frontier_options options = given_options;
  const frontier_start start = resolve_frontier_start(options);
  if (start.status != 0) {
    report_line(err, start.error);
    return start.status;
  }
  // The outputs are checked and opened before the search, so that an unwritable path fails at once.
  listing_outputs outputs(options.output_path, options.plot_path, err);
  if (outputs.open(err) != 0) return outputs.status();
  std::optional<atomic_file> certificate;
  if (!options.certificate_path.empty()) {
    checked<atomic_file> file = atomic_file::open(options.certificate_path);
    if (!file.ok()) return report_write_failure(err, file.error());
    certificate.emplace(std::move(*file));
  }
  const bool checkpointing = !start.checkpoint_path.empty();
  // The engine's copy gets the resolved thread count, stop flag and progress counters;
  // options.settings stays without them for the certificate, listing and picture.
  frontier_settings settings = options.settings;
  settings.record_cover = !options.certificate_path.empty();
  if (settings.threads == 0) settings.threads = available_threads();
  settings.stop = checkpointing ? &interrupt_request::flag() : nullptr;
  frontier_record_keeper keeper(start, settings, options.checkpoint_every, err);
  frontier_run run;
  run.finished.assign(settings.slots, false);
  for (const frontier_slot& slot : start.finished) run.finished[slot.slot] = true;
  // Left empty without a checkpoint. The lambda refers to keeper, which outlives the engine call
  // below.
  if (checkpointing) run.slot_done = [&keeper](const frontier_slot& slot) { keeper.slot_done(slot); };
  frontier_progress counters;
  counters.slots_done = start.finished.size();
  settings.progress = &counters;
  search_progress progress(options, settings, front.ranks, start, counters, err);
  // Set before the engine starts, since on_save takes no lock and searching threads may trigger a
  // save at once.
  keeper.on_save([&progress](std::size_t slots_done) { progress.saved(slots_done); });
  frontier_result result = engine(settings, run);
  std::size_t known = 0;
  for (const frontier_slot& slot : start.finished) {
    // The engine leaves these slots as frontier_slot{}, so their saved results are put back and
    // their boxes added: 700 boxes searched now and three held slots of 100 each make 1000.
    result.slots[slot.slot] = slot;
    result.boxes += slot.boxes;
  }
  // Slots that spent at least one box count as known, the restored ones included. With 998 of 1000
  // known, a stop takes the early exit below; with all 1000 it does not.
  for (const frontier_slot& slot : result.slots) known += slot.boxes > 0 ? 1 : 0;
  // Also runs after a complete search, where a failed save leaves only its warning and does not
  // change the status.
  const bool saved = !checkpointing || keeper.save();
  // A stop that comes when every slot has its result changes nothing: the search ends with its output
  // (the stop requests stay in place until it is written).
  if (checkpointing && interrupt_request::flag().load() && known < settings.slots) {
    progress.stopped();
    report_stopped_frontier(err, given_options, start.checkpoint_path, keeper.finished(), settings.slots, saved,
                            front.program);
    // By default a stop by SIGINT (2) returns 130, whether or not the save succeeded. A front with
    // its own status gets that status only after a good save and 1 otherwise, so the two can be
    // told apart.
    if (front.stopped_status == 0) return 128 + caught_signal();
    if (!saved) return 1;
    report_line(err, "exit status " + std::to_string(front.stopped_status) +
                         ": stopped with the checkpoint saved (mpirun reports any non-zero status as an abort)");
    return front.stopped_status;
  }
  progress.finished(result);
  warn_open_slots(result, err);
  if (certificate) {
    const std::string text = certificate_text(certificate_of(options.settings, result));
    std::fwrite(text.data(), 1, text.size(), certificate->stream());
    // Committed before the listing is written, so a failure here ends the run with neither listing
    // nor picture.
    if (const std::string problem = certificate->commit(); !problem.empty()) return report_write_failure(err, problem);
  }
  const auto write = [&](std::ostream& stream) {
    return write_frontier_listing(stream, options.format, options.settings, result);
  };
  if (const int status = outputs.write_listing(out, write, err); status != 0) return status;
  atomic_file* picture = outputs.picture();
  // Drawn last, once the listing has been written; a refused picture therefore changes the status
  // but not the listing.
  return picture != nullptr ? draw_band(options, result, *picture, err) : 0;
}

}  // namespace

std::optional<std::size_t> frontier_run::next_to_search(std::atomic<std::size_t>& taken, std::size_t slots) const {
  // fetch_add hands each count to one caller only, so no two threads get the same slot. With 4
  // slots and slot 3 finished, the first call takes j = 0, skips k = 3, takes j = 1 and returns 2.
  // Calls after the end still raise `taken` but return nothing.
  for (std::size_t j = taken.fetch_add(1); j < slots; j = taken.fetch_add(1)) {
    const std::size_t k = slots - 1 - j;
    // A slot beyond the vector counts as not finished, so an empty `finished` means that every
    // slot is searched.
    if (k >= finished.size() || !finished[k]) return k;
  }
  return std::nullopt;
}

frontier_result search_here(const frontier_settings& settings, const frontier_run& run) {
  frontier_settings own = settings;
  std::atomic<std::size_t> taken{0};
  // Holds references to `taken`, `run` and `settings`, so it must not be called after this
  // function returns.
  own.next_slot = [&] { return run.next_to_search(taken, settings.slots); };
  own.slot_done = run.slot_done;
  return search_frontier(own);
}

int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err) {
  return run_search(options, out, err, search_here, frontier_front{});
}

int run_frontier_with(const frontier_options& options, std::ostream& out, std::ostream& err,
                      const frontier_engine& engine, const frontier_front& front) {
  return run_search(options, out, err, engine, front);
}

}  // namespace vpscan
