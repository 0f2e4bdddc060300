/*
 * Builds the figure for one or more listings and writes it as a picture. run_plot checks the
 * request, opens the output, reads the listings and lets figure_of_listings sort them into curves,
 * bands and an optional lower panel, while plot_curves is the shorter way for curves already in
 * memory. figure_of supplies title and labels to both. Both end in draw_figure, which renders into
 * the open atomic_file and commits it last. Refusals give status 2 and write failures 1, each
 * after one line on the error stream.
 */
#include "explorer/plot_command.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "explorer/html_plot.hpp"
#include "io/error_line.hpp"
#include "io/reason_text.hpp"
#include "io/same_file.hpp"

namespace vpscan {

namespace {

int fail(std::ostream& err, const std::string& reason) {
  report_line(err, reason);
  return 2;
}

bool is_moment_phrase(const std::string& phrase) { return phrase.ends_with(" moments"); }

bool side_ok(int side) { return side >= min_picture_side && side <= max_picture_side; }

std::string phrase_list(const std::vector<std::string>& phrases) {
  std::string out;
  for (const std::string& p : phrases) out += (out.empty() ? "" : ", ") + p;
  return out;
}

}  // namespace

checked<picture_size> parse_picture_size(std::string_view text) {
  const failure refused{quoted(text)
                            .append(" is not WIDTHxHEIGHT with each side ")
                            .append(std::to_string(min_picture_side))
                            .append(" to ")
                            .append(std::to_string(max_picture_side))};
  // The split is at the first x: "800x600" falls into 800 and 600, while "800x600x2" leaves
  // "600x2" as its second part, which from_chars does not use up, so it is refused.
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return refused;
  int w = 0, h = 0;
  const auto whole = [](std::string_view part, int& out) {
    const auto result = std::from_chars(part.data(), part.data() + part.size(), out);
    return !part.empty() && part[0] != '-' && result.ec == std::errc() && result.ptr == part.data() + part.size();
  };
  if (!whole(text.substr(0, x), w) || !whole(text.substr(x + 1), h) || !side_ok(w) || !side_ok(h)) return refused;
  return picture_size{w, h};
}

checked<plot_range> parse_plot_range(std::string_view text) {
  const failure refused{quoted(text).append(" is not LO:HI with two finite numbers, LO below HI")};
  const std::size_t colon = text.find(':', 1);  // not the sign of a negative lower end
  if (colon == std::string_view::npos) return refused;
  // from_chars would take inf and nan, hence the finite test. "-1:2" falls into -1 and 2; "2:2" is
  // refused further down, as the ends must differ.
  const auto number = [](std::string_view part, double& out) {
    if (part.empty() || part[0] == '+') return false;
    const auto result = std::from_chars(part.data(), part.data() + part.size(), out);
    return result.ec == std::errc() && result.ptr == part.data() + part.size() && std::isfinite(out);
  };
  double lo = 0, hi = 0;
  if (!number(text.substr(0, colon), lo) || !number(text.substr(colon + 1), hi) || !(lo < hi)) return refused;
  return plot_range{lo, hi};
}

std::string check_plot_axes(const plot_axes& axes) {
  // A logarithmic axis has no place for 0 or less. The lower end alone decides, as
  // parse_plot_range yields ranges with lo below hi; without a given range nothing is refused
  // here.
  if (axes.log_y && axes.y && axes.y->lo <= 0) {
    return "--yrange must lie above 0 with --logscale y (it starts at " + number_text(axes.y->lo) + ")";
  }
  return {};
}

// Has to pass before picture_format_of(target.output) is dereferenced, as the functions below do
// once this returns empty.
std::string check_picture_target(const picture_target& target) {
  if (!picture_format_of(target.output)) {
    return "cannot tell the picture format of '" + target.output + "': the name must end in .png, .svg, .pdf or .html";
  }
  if (!side_ok(target.width) || !side_ok(target.height)) {
    return "picture size " + std::to_string(target.width) + "x" + std::to_string(target.height) + " is out of range (" +
           std::to_string(min_picture_side) + " to " + std::to_string(max_picture_side) + " pixels a side)";
  }
  return {};
}

plot_figure figure_of(const std::vector<curve>& curves, int width, int height, picture_format format) {
  std::vector<std::string> common = curves.empty() ? std::vector<std::string>{} : curves.front().scan;
  // Drops each phrase of the first curve that some curve lacks, which leaves what they share. With
  // scans {A, B} and {A, C} the title gets A and the labels get B and C; one curve without phrases
  // empties the list.
  std::erase_if(common, [&](const std::string& phrase) {
    return std::any_of(curves.begin(), curves.end(),
                       [&](const curve& c) { return std::find(c.scan.begin(), c.scan.end(), phrase) == c.scan.end(); });
  });
  plot_figure figure;
  figure.title = "smallest s per vp slot" + (common.empty() ? std::string() : ": " + phrase_list(common));
  figure.x_label = "vp";
  figure.y_label = "smallest s";
  figure.width = width;
  figure.height = height;
  figure.format = format;
  // Tag the strict curves too when some curve names its moments and the curves differ in them.
  const bool moments_differ = std::any_of(curves.begin(), curves.end(), [&](const curve& c) {
    return std::any_of(c.scan.begin(), c.scan.end(), is_moment_phrase) &&
           std::none_of(common.begin(), common.end(), is_moment_phrase);
  });
  for (const curve& c : curves) {
    std::vector<std::string> own = c.scan;
    // Must come before the shared phrases are erased: with scans {A} and {A, M}, where M names
    // moments, the first would be empty by then and miss its tag. A curve that had no phrases to
    // begin with stays untagged, as nothing is known of its scan.
    if (moments_differ && !own.empty() && std::none_of(own.begin(), own.end(), is_moment_phrase)) {
      own.push_back(moment_phrase("strict"));
    }
    std::erase_if(own, [&](const std::string& phrase) {
      return std::find(common.begin(), common.end(), phrase) != common.end();
    });
    figure.series.push_back({c.title + (own.empty() ? std::string() : " (" + phrase_list(own) + ")"), c.points, {}});
  }
  return figure;
}

checked<plot_figure> figure_of_listings(const std::vector<any_listing>& listings, plot_panel_kind panel, int width,
                                        int height, picture_format format) {
  std::vector<curve> curves;
  for (const any_listing& listing : listings) curves.push_back(listing.curve);
  // Called over the full set, frontiers included, so named.series[i] belongs to listings[i].
  // figure.series is then cleared and refilled with the scan listings alone, so its indices no
  // longer match; take labels from named.
  const plot_figure named = figure_of(curves, width, height, format);
  plot_figure figure = named;
  figure.series.clear();
  const any_listing* first_band = nullptr;
  for (std::size_t i = 0; i < listings.size(); ++i) {
    const any_listing& listing = listings[i];
    if (!listing.frontier) {
      figure.series.push_back(named.series[i]);
      figure.series.back().rows = listing.rows;
      continue;
    }
    // The excess panel measures against this first frontier; later ones still draw their bands.
    if (first_band == nullptr) first_band = &listing;
    plot_band band{named.series[i].label + ": band L..U", {}, listing.frontier->rows};
    for (const frontier_row& row : listing.frontier->rows) {
      // A row without a point has no vp to be drawn at and adds nothing to the band's points,
      // though the band still holds the full rows.
      if (row.point)
        band.points.push_back({static_cast<std::size_t>(row.slot), row.point->values[0], row.lower, row.upper()});
    }
    figure.bands.push_back(std::move(band));
  }
  if (panel == plot_panel_kind::none) return figure;
  if (first_band == nullptr) return failure{"a panel needs a frontier listing to draw (vpexplore frontier's output)"};
  plot_panel lower;
  if (panel == plot_panel_kind::gap) {
    lower.title = "gap U - L per slot";
    lower.y_label = "U - L";
    for (std::size_t i = 0; i < listings.size(); ++i) {
      if (!listings[i].frontier) continue;
      plot_series gap{named.series[i].label, {}, {}};
      for (const frontier_row& row : listings[i].frontier->rows) {
        if (row.point)
          gap.points.push_back({static_cast<std::size_t>(row.slot), row.point->values[0], row.upper() - row.lower});
      }
      lower.series.push_back(std::move(gap));
    }
    figure.panel = std::move(lower);
    return figure;
  }
  const std::vector<frontier_row>& bounds = first_band->frontier->rows;
  lower.title =
      "excess of each grid winner over the proven lower bound L of its slot (" + first_band->curve.title + ")";
  lower.y_label = "s - L";
  for (std::size_t i = 0; i < listings.size(); ++i) {
    if (listings[i].frontier) continue;
    plot_series excess{named.series[i].label, {}, {}};
    // Moves through the bounds once and never back, so both lists must rise by slot. With bounds
    // for slots 3, 5 and 8 and rows for 3 and 8, it stops at 3, then passes 5 and stops at 8.
    std::size_t at = 0;  // both in slot order
    for (const listing_row& row : listings[i].rows) {
      while (at < bounds.size() && bounds[at].slot < row.slot) ++at;
      // Without a finite bound for this slot there is no difference to draw, and the row is
      // skipped without an error.
      if (at == bounds.size() || bounds[at].slot != row.slot || !std::isfinite(bounds[at].lower)) continue;
      const frontier_row& slot = bounds[at];
      const double vp = row.values[0], spread = slot.vp_high - slot.vp_low;
      // Equal slot numbers mean the same vp range only if both listings cut vp alike, so vp may
      // miss the slot by one slot width at most. For the slot 0.25:0.5 the width is 0.25: vp from
      // 0 to 0.75 passes and 0.8 is refused. The negated form refuses a NaN vp as well.
      if (!(vp >= slot.vp_low - spread && vp <= slot.vp_high + spread)) {
        return failure{listings[i].curve.title + ": slot " + std::to_string(row.slot) + " has vp " + number_text(vp) +
                       ", outside the frontier's slot " + number_text(slot.vp_low) + ":" + number_text(slot.vp_high) +
                       " in " + first_band->curve.title + ": the listings do not share their slots"};
      }
      excess.points.push_back({static_cast<std::size_t>(row.slot), vp, row.values[1] - slot.lower});
    }
    lower.series.push_back(std::move(excess));
  }
  // Empty only when no scan listing was given; a scan with no slot among the bounds adds an empty
  // series and passes.
  if (lower.series.empty()) return failure{"an excess panel needs a scan listing beside the frontier listing"};
  figure.panel = std::move(lower);
  return figure;
}

int report_write_failure(std::ostream& err, const std::string& problem) {
  report_line(err, "cannot write " + problem);
  return 1;
}

// The figure is taken by value because its size, format and axes are overwritten from the
// arguments. A refusal or a failed rendering returns ahead of commit, so a half-drawn picture is
// not committed.
int draw_figure(plot_figure figure, const picture_target& target, atomic_file& picture, std::ostream& err,
                const plot_axes& axes) {
  if (const std::string problem = check_picture_target(target); !problem.empty()) return fail(err, problem);
  if (const std::string problem = check_plot_axes(axes); !problem.empty()) return fail(err, problem);
  figure.width = target.width;
  figure.height = target.height;
  figure.format = *picture_format_of(target.output);
  figure.axes = axes;
  if (figure.format == picture_format::html) {
    write_html_plot(figure, picture.stream());
  } else if (const std::string problem = render_plot(figure, picture.stream(), target.gnuplot); !problem.empty()) {
    return fail(err, problem);
  }
  if (const std::string problem = picture.commit(); !problem.empty()) return report_write_failure(err, problem);
  return 0;
}

int plot_curves(const std::vector<curve>& curves, const picture_target& target, atomic_file& picture, std::ostream& err,
                const plot_axes& axes) {
  // Needed ahead of the call below, whose arguments dereference the format before draw_figure can
  // check the name.
  if (const std::string problem = check_picture_target(target); !problem.empty()) return fail(err, problem);
  return draw_figure(figure_of(curves, target.width, target.height, *picture_format_of(target.output)), target, picture,
                     err, axes);
}

int plot_curves(const std::vector<curve>& curves, const picture_target& target, std::ostream& err,
                const plot_axes& axes) {
  // Both checks come before the file is opened, so a refused name, size or range does not touch
  // the output.
  if (const std::string problem = check_picture_target(target); !problem.empty()) return fail(err, problem);
  if (const std::string problem = check_plot_axes(axes); !problem.empty()) return fail(err, problem);
  checked<atomic_file> picture = atomic_file::open(target.output);
  if (!picture.ok()) return report_write_failure(err, picture.error());
  return plot_curves(curves, target, *picture, err, axes);
}

int run_plot(const plot_request& request, std::ostream& err) {
  if (const std::string problem = check_picture_target(request.picture); !problem.empty()) return fail(err, problem);
  if (const std::string problem = check_plot_axes(request.axes); !problem.empty()) return fail(err, problem);
  if (request.inputs.empty()) return fail(err, "no listing to plot");
  // Fewer titles than listings are fine: two titles for three listings rename the first two, and
  // the third keeps its own.
  if (request.titles.size() > request.inputs.size()) {
    return fail(err, std::to_string(request.titles.size()) + " titles for " + std::to_string(request.inputs.size()) +
                         (request.inputs.size() == 1 ? " listing" : " listings"));
  }
  std::vector<named_file> listings;
  for (const std::string& input : request.inputs) listings.push_back({"the listing " + input, input});
  // Committing the picture over one of its own listings would destroy that input, so the clash is
  // refused before the output is opened.
  if (const std::string problem =
          same_file_problem({{"-o " + request.picture.output, request.picture.output}}, listings);
      !problem.empty()) {
    return fail(err, problem);
  }
  // Opened first: a picture that cannot be written fails before any listing is read.
  checked<atomic_file> picture = atomic_file::open(request.picture.output);
  if (!picture.ok()) return report_write_failure(err, picture.error());
  std::vector<any_listing> read;
  for (std::size_t i = 0; i < request.inputs.size(); ++i) {
    checked<any_listing> listing = read_any_listing(request.inputs[i]);
    if (!listing.ok()) return fail(err, listing.error());
    read.push_back(std::move(*listing));
    // read[i] is the listing just added, since a failed read returns. The title must be set before
    // the figure is built, as the labels are made from it.
    if (i < request.titles.size()) read[i].curve.title = request.titles[i];
  }
  const picture_target& target = request.picture;
  checked<plot_figure> figure =
      figure_of_listings(read, request.panel, target.width, target.height, *picture_format_of(target.output));
  if (!figure.ok()) return fail(err, figure.error());
  return draw_figure(std::move(*figure), target, *picture, err, request.axes);
}

}  // namespace vpscan
