#pragma once

// The plot command: frontier curves from listings (or from a scan just made) drawn into a picture
// whose format is named by its extension. Errors are one line on `err`: exit status 2 for a bad
// request, a listing that cannot be read and a picture gnuplot cannot draw, 1 when the picture
// cannot be written.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/gnuplot_plot.hpp"
#include "io/atomic_file.hpp"
#include "io/checked.hpp"
#include "io/curve.hpp"
#include "io/listing_reader.hpp"

namespace vpscan {

inline constexpr int default_picture_width = 900;
inline constexpr int default_picture_height = 600;
inline constexpr int min_picture_side = 16;
inline constexpr int max_picture_side = 10000;

struct picture_target {
  std::string output;                 // .png, .svg, .pdf or .html; taken as a plain file name
  int width = default_picture_width;  // pixels, min_picture_side to max_picture_side
  int height = default_picture_height;
  std::string gnuplot = "gnuplot";  // program to run
};

// The panel under the plot: none, the gap U - L of each frontier listing, or the excess of each scan
// listing's s over the L of the first frontier listing in the same slot.
enum class plot_panel_kind { none, gap, excess };

struct plot_request {
  std::vector<std::string> inputs;  // listing files, tsv or JSON; "-" is standard input
  std::vector<std::string> titles;  // legend entries for the first inputs; the others use the file name
  picture_target picture;
  plot_axes axes;  // --xrange, --yrange, --logscale y
  plot_panel_kind panel = plot_panel_kind::none;
};

// A picture's size in pixels.
struct picture_size {
  int width = default_picture_width;
  int height = default_picture_height;
};

// Parses "WIDTHxHEIGHT" (e.g. "1000x700", each min_picture_side to max_picture_side), or says why not.
checked<picture_size> parse_picture_size(std::string_view text);

// Parses "LO:HI", two finite numbers with LO < HI ("0:0.05", "-1e-3:2.5e-2"), or says why not.
checked<plot_range> parse_plot_range(std::string_view text);

// Why `axes` cannot be drawn (a logarithmic s axis whose chosen range reaches 0 or below), or empty.
std::string check_plot_axes(const plot_axes& axes);

// Why `target` cannot be drawn (unknown extension, size out of range), or empty. Cheap: check it
// before a long scan.
std::string check_picture_target(const picture_target& target);

// The figure for `curves`: the title names the scan phrases all curves share, and each legend
// entry adds in parentheses the phrases that only some curves have. When the curves differ in their
// moments, a described curve without a moment phrase is tagged "strict moments", the default.
plot_figure figure_of(const std::vector<curve>& curves, int width, int height, picture_format format);

// The figure for `listings` in order: a scan listing's curve, a frontier listing's band L..U over its
// listed points (labelled "TITLE: band L..U"), titles and legends as figure_of gives them
// for the listings' curves; and the panel asked for. Refused with the reason: a panel without a
// frontier listing; an excess panel without a scan listing, or with a scan row whose vp lies outside
// the frontier's slot of that number widened by its width on each side (the two do not share their
// slots).
checked<plot_figure> figure_of_listings(const std::vector<any_listing>& listings, plot_panel_kind panel, int width,
                                        int height, picture_format format);

// Draws `figure` (its size and format set from `target` and its axes from `axes`) into `picture`,
// the output opened on target.output, and commits it. Returns 0, 1 or 2 as plot_curves below.
int draw_figure(plot_figure figure, const picture_target& target, atomic_file& picture, std::ostream& err,
                const plot_axes& axes = {});

// Draws `curves` into `picture`, the output opened on target.output, and commits it. Returns 0; 2
// after one line "vpexplore: reason" on `err` when the target or the axes are refused or gnuplot
// fails; 1 when the picture cannot be written.
int plot_curves(const std::vector<curve>& curves, const picture_target& target, atomic_file& picture, std::ostream& err,
                const plot_axes& axes = {});

// Opens target.output and draws into it as above; 1 also when it cannot be opened.
int plot_curves(const std::vector<curve>& curves, const picture_target& target, std::ostream& err,
                const plot_axes& axes = {});

// Reads every listing of `request` (scan and frontier listings alike) and draws one curve or band per
// listing, with the panel asked for. Returns 0, 1 or 2 as
// plot_curves; a listing that cannot be read or parsed (2) is named with its line in the error, and
// a picture that is one of the listings is refused (2) before anything is read.
int run_plot(const plot_request& request, std::ostream& err);

// One line "vpexplore: cannot write NAME: reason" on `err`; returns 1.
int report_write_failure(std::ostream& err, const std::string& problem);

}  // namespace vpscan
