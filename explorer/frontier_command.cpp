#include "explorer/frontier_command.hpp"

#include <algorithm>
#include <sstream>

#include "explorer/gnuplot_plot.hpp"
#include "explorer/listing_outputs.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/scan_command.hpp"
#include "explorer/search_progress.hpp"
#include "io/atomic_file.hpp"
#include "io/error_line.hpp"
#include "io/exact_number.hpp"
#include "io/frontier_listing.hpp"
#include "io/reason_text.hpp"
#include "model/mode_names.hpp"

namespace vpscan {

namespace {

// The band L..U against the vp of each slot's point.
int plot_band(const frontier_options& options, const frontier_result& result, atomic_file& picture, std::ostream& err) {
  const frontier_settings& s = options.settings;
  plot_figure figure;
  std::ostringstream title;
  title << "certified frontier: " << counted(s.slots, "slot") << ", vp " << number_text(s.vp_low) << " to "
        << number_text(s.vp_high) << ", " << pairing_name(s.crossed) << " pairing, accurate moments";
  figure.title = title.str();
  figure.x_label = "vp";
  figure.y_label = "smallest s";
  figure.format = *picture_format_of(options.plot_path);
  plot_series lower{"lower bound L (proven)", {}}, upper{"upper bound U (attained at the listed point)", {}};
  for (const frontier_slot& k : result.slots) {
    if (!k.point) continue;
    lower.points.push_back({k.slot, k.point->vp, k.lower});
    upper.points.push_back({k.slot, k.point->vp, k.point->s});
  }
  figure.series = {upper, lower};
  if (const std::string problem = render_plot(figure, picture.stream()); !problem.empty()) {
    report_line(err, problem);
    return 2;
  }
  if (const std::string problem = picture.commit(); !problem.empty()) return report_write_failure(err, problem);
  return 0;
}

frontier_result search(const frontier_options& options, std::ostream& err) {
  frontier_settings settings = options.settings;
  if (settings.threads == 0) settings.threads = available_threads();
  frontier_progress counters;
  settings.progress = &counters;
  search_progress progress(options, settings, counters, err);
  frontier_result result = search_frontier(settings);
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
                            (result.timed_out ? " in the time limit" : "") + " (largest gap " + exact_number(largest) + ")");
  }
  return result;
}

}  // namespace

int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err) {
  // The outputs are checked and opened before the search, so that an unwritable path fails at once.
  listing_outputs outputs(options.output_path, options.plot_path, err);
  if (outputs.open(err) != 0) return outputs.status();
  const frontier_result result = search(options, err);
  const auto write = [&](std::ostream& stream) {
    return write_frontier_listing(stream, options.format, options.settings, result);
  };
  if (const int status = outputs.write_listing(out, write, err); status != 0) return status;
  atomic_file* picture = outputs.picture();
  return picture != nullptr ? plot_band(options, result, *picture, err) : 0;
}

}  // namespace vpscan
