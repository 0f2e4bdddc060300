#pragma once

// Draws curves with gnuplot. The script goes to gnuplot's standard input with the data inline, the
// picture comes back on its standard output and lands atomically at the target path; no path and
// no shell ever meet gnuplot.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/curve.hpp"
#include "io/frontier_listing_reader.hpp"
#include "io/listing_rows.hpp"

namespace vpscan {

// png, svg and pdf are drawn by gnuplot, html by explorer/html_plot.hpp.
enum class picture_format { png, svg, pdf, html };

// The format named by the path's extension (.png, .svg, .pdf, .html or .htm, in any letter case); empty otherwise.
std::optional<picture_format> picture_format_of(std::string_view path);

struct plot_series {
  std::string label;
  std::vector<curve_point> points;  // drawn in this order, joined by lines except across empty slots;
                                    // may be empty (legend only)
  std::vector<listing_row> rows;    // every column of each point, when known (the HTML picture shows them)
};

// One slot of a certified band: the vp it is drawn at and its bounds L <= U.
struct band_point {
  std::size_t slot = 0;
  double vp = 0;
  double lower = 0;
  double upper = 0;
};

// A certified band, drawn as a shaded region between L and U with both edges as lines; broken
// across empty slots like a curve.
struct plot_band {
  std::string label;
  std::vector<band_point> points;
  std::vector<frontier_row> rows;  // the frontier listing's rows, when known (the HTML picture shows them)
};

// A second panel under the plot, sharing its vp axis, with a logarithmic y axis (values at or below
// 0 are left out): the gap U - L of bands, or the excess of grid curves over L.
struct plot_panel {
  std::string title;
  std::string y_label;
  std::vector<plot_series> series;
};

// The shown part of an axis: lo < hi, both finite.
struct plot_range {
  double lo = 0;
  double hi = 1;
};

// What the user chose of the axes; by default gnuplot fits them to the data.
struct plot_axes {
  std::optional<plot_range> x;  // vp
  std::optional<plot_range> y;  // s
  bool log_y = false;           // logarithmic s axis (points with s <= 0 are left out)
};

struct plot_figure {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::vector<plot_band> bands;  // drawn first, under the curves
  std::vector<plot_series> series;
  std::optional<plot_panel> panel;
  int width = 900;  // pixels; the PDF page is width/100 by height/100 inches
  int height = 600;
  picture_format format = picture_format::png;
  plot_axes axes;
};

// At most this many markers on a curve: a denser curve has one marker every so many points.
inline constexpr std::size_t max_curve_markers = 40;

// `text` broken at blanks into lines of at most `width` characters (a longer word stands alone; the
// text's own newlines stay).
std::string wrapped(std::string_view text, std::size_t width);

// The characters a legend entry, or the title, may have on one line of `figure`'s picture.
std::size_t legend_width(const plot_figure& figure);
std::size_t title_width(const plot_figure& figure);

// A double-quoted gnuplot string whose value is `text`: letters, digits, blanks and " .,:;_-+=()/"
// as they are, a newline as \n, every other byte as an octal escape; other control characters and
// invalid UTF-8 bytes become '?'.
std::string gnuplot_string(std::string_view text);

// The whole gnuplot script for `figure`, writing to standard output: white background, fonts and
// lines scaled with the size, the legend above the plot in one column, its entries and the title
// wrapped to the picture's width; bands shaded under the curves; each curve with its own dash
// pattern and marker and each later one thinner, so that coinciding curves all stay visible, and on
// a dense curve a marker only every few points, so that its markers never cover another curve.
std::string gnuplot_script(const plot_figure& figure);

// How long gnuplot may take for one picture (a 1000-row picture takes well under a second) before it
// is taken to hang and is killed.
inline constexpr double gnuplot_time_limit_seconds = 60;

// Renders `figure` with the program `gnuplot` (searched in PATH) started with --default-settings, so
// that no initialisation file of the user's (~/.gnuplot) runs; its picture is written to `out` as it
// comes. Returns the one-line reason gnuplot failed (it did not exit with status 0 within the time
// limit, or wrote no picture of the expected kind), or empty; the caller commits `out` only then.
// Write errors stay in `out`.
std::string render_plot(const plot_figure& figure, std::FILE* out, const std::string& gnuplot = "gnuplot",
                        double time_limit_seconds = gnuplot_time_limit_seconds);

}  // namespace vpscan
