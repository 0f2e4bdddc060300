#include "explorer/frontier_command.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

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
  if (certificate->slots != s.slots || certificate->vp_low != s.vp_low || certificate->vp_high != s.vp_high ||
      certificate->crossed != s.crossed) {
    report_line(err, options.verify_path + ": a certificate of other settings (--slots " +
                         std::to_string(certificate->slots) + " --vp-range " + exact_number(certificate->vp_low) +
                         ":" + exact_number(certificate->vp_high) + " --pairing " +
                         (certificate->crossed ? "crossed" : "direct") + ")");
    return 2;
  }
  std::size_t failed = 0;
  for (const slot_check& c : check_certificate(*certificate)) {
    if (c.failure.empty()) continue;
    ++failed;
    report_line(err, "slot " + std::to_string(c.slot) + " not re-proved: " + c.failure);
  }
  out << "certificate of " << counted(certificate->slots, "slot") << ": "
      << (failed == 0 ? std::string("every L re-proved") : counted(failed, "slot") + " not re-proved") << "\n";
  return failed == 0 ? 0 : 1;
}

frontier_result search(const frontier_options& options, std::ostream& err, const frontier_engine& engine) {
  frontier_settings settings = options.settings;
  settings.record_cover = !options.certificate_path.empty();
  if (settings.threads == 0) settings.threads = available_threads();
  frontier_progress counters;
  settings.progress = &counters;
  search_progress progress(options, settings, counters, err);
  frontier_result result = engine(settings);
  progress.finished(result);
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
  return result;
}

// run_frontier and run_frontier_with; a certificate is written only by a search whose slots keep their
// boxes in this process (`certifies`).
int run_search(const frontier_options& options, std::ostream& out, std::ostream& err, const frontier_engine& engine,
               bool certifies) {
  if (!options.verify_path.empty()) return verify(options, out, err);
  if (!options.certificate_path.empty() && !certifies) {
    report_line(err, "--certificate is written by vpexplore frontier in one process only");
    return 2;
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
  const frontier_result result = search(options, err, engine);
  if (certificate) {
    const std::string text = certificate_text(certificate_of(options.settings, result));
    std::fwrite(text.data(), 1, text.size(), certificate->stream());
    if (const std::string problem = certificate->commit(); !problem.empty()) return report_write_failure(err, problem);
  }
  const auto write = [&](std::ostream& stream) {
    return write_frontier_listing(stream, options.format, options.settings, result);
  };
  if (const int status = outputs.write_listing(out, write, err); status != 0) return status;
  atomic_file* picture = outputs.picture();
  return picture != nullptr ? draw_band(options, result, *picture, err) : 0;
}

}  // namespace

int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err) {
  return run_search(options, out, err, search_frontier, true);
}

int run_frontier_with(const frontier_options& options, std::ostream& out, std::ostream& err,
                      const frontier_engine& engine) {
  return run_search(options, out, err, engine, false);
}

}  // namespace vpscan
