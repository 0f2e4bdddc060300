#include "explorer/frontier_command.hpp"

#include <algorithm>

#include "explorer/gnuplot_plot.hpp"
#include "explorer/listing_outputs.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/scan_command.hpp"
#include "explorer/search_progress.hpp"
#include "io/atomic_file.hpp"
#include "io/error_line.hpp"
#include "io/exact_number.hpp"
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

frontier_result search(const frontier_options& options, std::ostream& err, const frontier_engine& engine) {
  frontier_settings settings = options.settings;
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

}  // namespace

int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err) {
  return run_frontier_with(options, out, err, search_frontier);
}

int run_frontier_with(const frontier_options& options, std::ostream& out, std::ostream& err,
                      const frontier_engine& engine) {
  // The outputs are checked and opened before the search, so that an unwritable path fails at once.
  listing_outputs outputs(options.output_path, options.plot_path, err);
  if (outputs.open(err) != 0) return outputs.status();
  const frontier_result result = search(options, err, engine);
  const auto write = [&](std::ostream& stream) {
    return write_frontier_listing(stream, options.format, options.settings, result);
  };
  if (const int status = outputs.write_listing(out, write, err); status != 0) return status;
  atomic_file* picture = outputs.picture();
  return picture != nullptr ? draw_band(options, result, *picture, err) : 0;
}

}  // namespace vpscan
