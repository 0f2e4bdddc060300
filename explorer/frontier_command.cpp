#include "explorer/frontier_command.hpp"

#include <cerrno>
#include <cmath>
#include <sstream>
#include <vector>

#include "explorer/gnuplot_plot.hpp"
#include "explorer/listing_outputs.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/scan_command.hpp"
#include "io/atomic_file.hpp"
#include "io/error_line.hpp"
#include "io/exact_number.hpp"
#include "model/mode_names.hpp"

namespace vpscan {

namespace {

const char* status_name(slot_status status) {
  switch (status) {
    case slot_status::certified:
      return "certified";
    case slot_status::empty:
      return "empty";
    case slot_status::open:
      break;
  }
  return "open";
}

// The fields of one row as text, in frontier_columns order; a missing value is empty (tsv, csv) and
// null (json); numbers in %.17g ("inf" for an empty slot's L).
std::vector<std::string> row_fields(const frontier_slot& k) {
  std::vector<std::string> f = {std::to_string(k.slot), exact_number(k.vp_range.lo), exact_number(k.vp_range.hi),
                                status_name(k.status)};
  f.push_back(k.status == slot_status::empty ? "inf" : exact_number(k.lower));
  if (k.point) {
    const s_vp_tp& r = *k.point;
    for (const double x :
         {r.s, k.gap(), r.vp, r.a[0], r.a[1], r.b[0], r.b[1], r.beta[0], r.beta[1], r.gamma[0], r.gamma[1]}) {
      f.push_back(exact_number(x));
    }
  } else {
    f.emplace_back();                                                                   // U
    f.push_back(k.status == slot_status::empty ? std::string(1, '0') : std::string());  // gap
    f.resize(f.size() + 9);  // vp and the point's coordinates
  }
  f.push_back(std::to_string(k.boxes));
  return f;
}

void write_delimited(std::ostream& out, const frontier_result& result, char separator, bool hash_header) {
  if (hash_header) out << "# ";
  for (std::size_t i = 0; i < std::size(frontier_columns); ++i) {
    out << (i == 0 ? "" : hash_header ? " " : ",") << frontier_columns[i];
  }
  out << '\n';
  for (const frontier_slot& k : result.slots) {
    const std::vector<std::string> f = row_fields(k);
    for (std::size_t i = 0; i < f.size(); ++i) out << (i == 0 ? "" : std::string(1, separator)) << f[i];
    out << '\n';
  }
}

std::string json_number(double x) { return std::isfinite(x) ? exact_number(x) : "null"; }

void write_json(std::ostream& out, const frontier_options& options, const frontier_result& result) {
  const frontier_settings& s = options.settings;
  double largest = 0.0;
  for (const frontier_slot& k : result.slots) largest = std::max(largest, k.gap());
  out << "{\n  \"slots\": " << s.slots << ",\n  \"vp_range\": [" << exact_number(s.vp_low) << ", "
      << exact_number(s.vp_high) << "],\n  \"pairing\": \"" << pairing_name(s.crossed)
      << "\",\n  \"moment\": \"accurate\",\n  \"tolerance\": " << exact_number(s.tolerance)
      << ",\n  \"max_boxes\": " << s.max_boxes
      << ",\n  \"time_limit\": " << json_number(s.time_limit > 0 ? s.time_limit : std::nan(""))
      << ",\n  \"timed_out\": " << (result.timed_out ? "true" : "false") << ",\n  \"boxes\": " << result.boxes
      << ",\n  \"largest_gap\": " << json_number(largest) << ",\n  \"rows\": [";
  for (std::size_t i = 0; i < result.slots.size(); ++i) {
    const std::vector<std::string> f = row_fields(result.slots[i]);
    out << (i == 0 ? "\n    {" : ",\n    {");
    for (std::size_t c = 0; c < f.size(); ++c) {
      const std::string& v = f[c];
      const bool finite = !v.empty() && v != "inf" && v != "-inf" && v != "nan" && v != "-nan";
      out << (c == 0 ? "" : ", ") << '"' << frontier_columns[c] << "\": ";
      if (c == 3) {
        out << '"' << v << '"';
      } else {
        out << (finite ? v : std::string("null"));
      }
    }
    out << '}';
  }
  out << (result.slots.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// The band L..U against the vp of each slot's point.
int plot_band(const frontier_options& options, const frontier_result& result, atomic_file& picture, std::ostream& err) {
  const frontier_settings& s = options.settings;
  plot_figure figure;
  std::ostringstream title;
  title << "certified frontier: " << s.slots << " slots, vp " << number_text(s.vp_low) << " to "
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
  frontier_result result = search_frontier(settings);
  std::size_t open = 0;
  double largest = 0.0;
  for (const frontier_slot& k : result.slots) {
    if (k.status != slot_status::open) continue;
    ++open;
    largest = std::max(largest, k.gap());
  }
  if (open > 0) {
    report_warning(err, std::to_string(open) + " slots did not reach the tolerance" +
                            (result.timed_out ? " in the time limit" : "") + " (largest gap " + exact_number(largest) + ")");
  }
  return result;
}

}  // namespace

int export_frontier(std::ostream& out, const frontier_options& options, const frontier_result& result) {
  errno = 0;
  switch (options.format) {
    case frontier_format::tsv:
      write_delimited(out, result, '\t', true);
      break;
    case frontier_format::csv:
      write_delimited(out, result, ',', false);
      break;
    case frontier_format::json:
      write_json(out, options, result);
      break;
  }
  out.flush();
  return out ? 0 : (errno != 0 ? errno : EIO);
}

int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err) {
  // The outputs are checked and opened before the search, so that an unwritable path fails at once.
  listing_outputs outputs(options.output_path, options.plot_path, err);
  if (outputs.open(err) != 0) return outputs.status();
  const frontier_result result = search(options, err);
  const auto write = [&](std::ostream& stream) { return export_frontier(stream, options, result); };
  if (const int status = outputs.write_listing(out, write, err); status != 0) return status;
  atomic_file* picture = outputs.picture();
  return picture != nullptr ? plot_band(options, result, *picture, err) : 0;
}

}  // namespace vpscan
