#include "explorer/gnuplot_plot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "explorer/child_process.hpp"
#include "explorer/utf8_text.hpp"
#include "io/path_parts.hpp"

namespace vpscan {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string data_number(double value) {
  if (!std::isfinite(value)) return "NaN";  // gnuplot leaves the point out and breaks the line there
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Fonts and lines grow with the picture: 1 at the default 900x600, in proportion to the smaller side.
double picture_scale(const plot_figure& figure) {
  return std::clamp(std::min(figure.width / 900.0, figure.height / 600.0), 0.35, 8.0);
}

std::string terminal_line(const plot_figure& figure) {
  const double scale = picture_scale(figure);
  char style[128];
  std::snprintf(style, sizeof style, " font \"Sans,%.1f\" linewidth %.2f", 11.0 * scale, scale);
  const std::string w = std::to_string(figure.width), h = std::to_string(figure.height);
  switch (figure.format) {
    case picture_format::png:
      return "set terminal pngcairo noenhanced background rgb \"white\" size " + w + "," + h + style + "\n";
    case picture_format::svg:
      return "set terminal svg noenhanced background rgb \"white\" size " + w + "," + h + style + "\n";
    case picture_format::pdf:
    case picture_format::html:  // not gnuplot's
      break;
  }
  char page[64];
  std::snprintf(page, sizeof page, "%.2fin,%.2fin", figure.width / 100.0, figure.height / 100.0);
  return std::string("set terminal pdfcairo noenhanced size ") + page + style + "\n";
}

// "set xrange [lo:hi]" for a chosen range.
std::string range_line(const char* axis, const std::optional<plot_range>& range) {
  if (!range) return {};
  return std::string("set ") + axis + "range [" + data_number(range->lo) + ":" + data_number(range->hi) + "]\n";
}

// The data block of one series; a blank line breaks the line where slots are missing between points.
std::string data_block(const std::string& name, const std::vector<curve_point>& points) {
  std::string block = name + " << EOD\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0 && points[i].slot > points[i - 1].slot + 1) block += "\n";
    block += data_number(points[i].vp) + " " + data_number(points[i].s) + "\n";
  }
  return block + "EOD\n";
}

// The style of the i-th curve of `points` points: solid and widest first, then dashed, dotted, ... and
// thinner, each with its own marker, so that a later curve drawn over an earlier one leaves it
// visible; a dense curve has a marker only every few points.
std::string series_style(std::size_t i, std::size_t points, double scale) {
  static constexpr int point_types[] = {7, 4, 8, 12, 6, 10};  // disc, square, triangle, diamond, circle, ...
  static constexpr double point_sizes[] = {1.1, 0.9, 0.9, 0.9, 0.8, 0.8};
  const std::size_t k = i % std::size(point_types);
  const std::size_t interval = (points + max_curve_markers - 1) / max_curve_markers;
  char widths[96];
  std::snprintf(widths, sizeof widths, " linewidth %.2f pointtype %d pointsize %.2f pointinterval %zu",
                std::max(2.2 - 0.6 * static_cast<double>(i), 0.8), point_types[k], point_sizes[k] * scale,
                std::max<std::size_t>(interval, 1));
  return " with linespoints linetype " + std::to_string(i + 1) + " dashtype " + std::to_string(i % 5 + 1) + widths;
}

// The fill and edge colours of the i-th band.
const char* band_fill(std::size_t i) {
  static constexpr const char* fills[] = {"#9ecae1", "#fdae6b", "#a1d99b", "#bcbddc"};
  return fills[i % std::size(fills)];
}
const char* band_edge(std::size_t i) {
  static constexpr const char* edges[] = {"#08519c", "#a63603", "#006d2c", "#54278f"};
  return edges[i % std::size(edges)];
}

// The data block of a band: vp, L, U per line, broken where slots are missing.
std::string band_block(const std::string& name, const std::vector<band_point>& points) {
  std::string block = name + " << EOD\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0 && points[i].slot > points[i - 1].slot + 1) block += "\n";
    block += data_number(points[i].vp) + " " + data_number(points[i].lower) + " " + data_number(points[i].upper) + "\n";
  }
  return block + "EOD\n";
}

// " title FIRST" for the first line of `label` wrapped to the legend's width, and the key entries
// without a sample that carry its further lines: gnuplot's key spaces its entries by one line each
// whatever their text.
std::pair<std::string, std::string> key_title(const plot_figure& figure, std::string_view label) {
  const std::string lines = wrapped(label, legend_width(figure));
  const std::size_t first_end = lines.find('\n');
  std::string more;
  for (std::size_t at = first_end; at != std::string::npos;) {
    const std::size_t end = lines.find('\n', at + 1);
    more += ", keyentry with lines linetype nodraw title " +
            gnuplot_string(lines.substr(at + 1, end == std::string::npos ? end : end - at - 1));
    at = end;
  }
  return {" title " + gnuplot_string(lines.substr(0, first_end)), more};
}

// The plot command's items for the bands' shaded regions (in the legend).
std::string band_fill_items(const plot_figure& figure) {
  std::string items;
  for (std::size_t i = 0; i < figure.bands.size(); ++i) {
    const auto [title, more] = key_title(figure, figure.bands[i].label);
    items += (items.empty() ? "" : ", ") + std::string("$b") + std::to_string(i) +
             " using 1:2:3 with filledcurves fillcolor rgb \"" + band_fill(i) +
             "\" fillstyle transparent solid 0.6 noborder" + title + more;
  }
  return items;
}

// The items for the bands' edges, drawn over the curves: U solid, L dashed, thin.
std::string band_edge_items(const plot_figure& figure, double scale) {
  std::string items;
  char width[48];
  std::snprintf(width, sizeof width, " linewidth %.2f", 1.2 * scale);
  for (std::size_t i = 0; i < figure.bands.size(); ++i) {
    const std::string data = "$b" + std::to_string(i), edge = std::string(" linecolor rgb \"") + band_edge(i) + "\"";
    items += (items.empty() ? "" : ", ") + data + " using 1:3 with lines" + edge + width + " notitle, " + data +
             " using 1:2 with lines" + edge + width + " dashtype 2 notitle";
  }
  return items;
}

// The items for curves, `prefix` naming their data blocks ($d0, $p0, ...).
std::string series_items(const plot_figure& figure, const std::vector<plot_series>& series, const std::string& prefix) {
  std::string items;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const auto [title, more] = key_title(figure, series[i].label);
    const std::string style = series_style(i, series[i].points.size(), picture_scale(figure)) + title;
    items += items.empty() ? "" : ", ";
    items += series[i].points.empty() ? "keyentry" + style : prefix + std::to_string(i) + " using 1:2" + style;
    items += more;
  }
  return items;
}

// The items joined by commas, empty ones left out.
std::string joined_items(std::initializer_list<std::string> items) {
  std::string out;
  for (const std::string& item : items) {
    if (!item.empty()) out += (out.empty() ? "" : ", ") + item;
  }
  return out;
}

bool has_signature(picture_format format, std::string_view head) {
  switch (format) {
    case picture_format::png:
      return head.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    case picture_format::pdf:
      return head.substr(0, 5) == "%PDF-";
    case picture_format::svg:
      return head.substr(0, 5) == "<?xml" || head.substr(0, 4) == "<svg";
    case picture_format::html:
      break;
  }
  return false;
}

const char* format_name(picture_format format) {
  switch (format) {
    case picture_format::png:
      return "PNG";
    case picture_format::svg:
      return "SVG";
    case picture_format::pdf:
      return "PDF";
    case picture_format::html:
      return "HTML";
  }
  return "";
}

// The line of gnuplot's error output that says what went wrong: the first that is neither its
// echo of the command, nor the caret under it, nor blank.
std::string gnuplot_complaint(const std::string& error_output) {
  std::size_t start = 0;
  while (start < error_output.size()) {
    std::size_t end = error_output.find('\n', start);
    if (end == std::string::npos) end = error_output.size();
    std::string line = error_output.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line == "^" || line.rfind("gnuplot>", 0) == 0) continue;
    return line;
  }
  return {};
}

}  // namespace

std::optional<picture_format> picture_format_of(std::string_view path) {
  const std::string base = base_of(path);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string extension = lower(std::string_view(base).substr(dot + 1));
  if (extension == "png") return picture_format::png;
  if (extension == "svg") return picture_format::svg;
  if (extension == "pdf") return picture_format::pdf;
  if (extension == "html" || extension == "htm") return picture_format::html;
  return std::nullopt;
}

std::string gnuplot_string(std::string_view text) {
  // gnuplot's scan for @macros and `commands` runs before its parser and reads quotes and backslashes
  // its own way, so every byte it could react to is written as an octal escape.
  std::string out = "\"";
  const auto octal = [&](unsigned char c) {
    const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                           static_cast<char>('0' + (c & 7))};
    out.append(digits, sizeof digits);
  };
  const auto plain = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(" .,:;_-+=()/").find(static_cast<char>(c)) != std::string_view::npos;
  };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else if (plain(c)) {
      out += static_cast<char>(c);
    } else if (c < 0x80) {
      octal(c);
    } else if ((length = utf8_length(text.substr(i))) != 0) {
      for (std::size_t k = 0; k < length; ++k) octal(static_cast<unsigned char>(text[i + k]));
    } else {
      out += '?';
      length = 1;
    }
    i += length;
  }
  return out + "\"";
}

std::size_t legend_width(const plot_figure& figure) {
  // gnuplot sizes the key box by its estimate of a character's width, at most 0.82 of the font's size
  // in pixels (pngcairo; svg and pdfcairo estimate narrower), and adds the sample (samplen 5) and
  // about four characters of spacing to the longest line; a twentieth of the width stays free.
  const double per_character = 0.82 * 11.0 * picture_scale(figure);
  const double fits = 0.95 * figure.width / per_character - 8.0;
  return static_cast<std::size_t>(std::max(fits, 12.0));
}

std::size_t title_width(const plot_figure& figure) {
  // The title is centred text, not a box: its glyphs average below 0.62 of the font's size.
  const double fits = 0.9 * figure.width / (0.62 * 11.0 * picture_scale(figure));
  return static_cast<std::size_t>(std::max(fits, 12.0));
}

std::string wrapped(std::string_view text, std::size_t width) {
  // Widths count characters (UTF-8 lead bytes), not bytes; a newline of the text stays one.
  const auto length = [](std::string_view part) {
    return static_cast<std::size_t>(
        std::count_if(part.begin(), part.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  std::string out;
  std::size_t line = 0;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.find('\n', at));
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    const std::string_view word = text.substr(at, stop - at);
    if (line > 0 && line + 1 + length(word) > width) {
      out += '\n';
      line = 0;
    } else if (at > 0 && text[at - 1] == ' ') {
      out += ' ';
      ++line;
    }
    out += word;
    line += length(word);
    if (stop < text.size() && text[stop] == '\n') {
      out += '\n';
      line = 0;
    }
    at = stop + 1;
  }
  return out;
}

std::string gnuplot_script(const plot_figure& figure) {
  const double scale = picture_scale(figure);
  std::string script = "set encoding utf8\n" + terminal_line(figure) + "set output\n";
  for (std::size_t i = 0; i < figure.series.size(); ++i) {
    script += data_block("$d" + std::to_string(i), figure.series[i].points);
  }
  for (std::size_t i = 0; i < figure.bands.size(); ++i)
    script += band_block("$b" + std::to_string(i), figure.bands[i].points);
  bool panel_data = false;  // a positive value to draw on the panel's logarithmic axis
  if (figure.panel) {
    for (std::size_t i = 0; i < figure.panel->series.size(); ++i) {
      std::vector<curve_point> points = figure.panel->series[i].points;
      for (curve_point& p : points) {
        if (!(p.s > 0)) p.s = std::nan("");
        panel_data = panel_data || std::isfinite(p.s);
      }
      script += data_block("$p" + std::to_string(i), points);
    }
    script += "set multiplot layout 2,1\n";
  }
  script += "set title " + gnuplot_string(wrapped(figure.title, title_width(figure))) + "\n";
  script += "set xlabel " + gnuplot_string(figure.x_label) + "\n";
  script += "set ylabel " + gnuplot_string(figure.y_label) + "\n";
  // Above the plot area, never over a curve; one entry a line, each wrapped to the picture's width.
  script += "set key outside top center vertical maxcols 1 Left reverse box samplen 5 height 0.5\nset grid\n";
  // Room on the right for half of the last vp tick's label, centred on the plot's edge.
  script += "set rmargin 5\n";
  script += range_line("x", figure.axes.x) + range_line("y", figure.axes.y);
  if (figure.axes.log_y) script += "set logscale y\n";
  script += "plot " +
            joined_items(
                {band_fill_items(figure), series_items(figure, figure.series, "$d"), band_edge_items(figure, scale)}) +
            "\n";
  if (figure.panel) {
    const plot_panel& panel = *figure.panel;
    // The panel shows the same vp as the plot above it.
    script += "set xrange [GPVAL_X_MIN:GPVAL_X_MAX]\nset autoscale y\nset logscale y\nset format y \"%.0e\"\n";
    if (!panel_data) script += "set yrange [1e-16:1]\n";
    script += "set title " + gnuplot_string(wrapped(panel.title, title_width(figure))) + "\n";
    script += "set ylabel " + gnuplot_string(panel.y_label) + "\n";
    std::vector<plot_series> shown = panel.series;
    if (!panel_data) {
      for (plot_series& s : shown) s.points.clear();  // legend only
    }
    // Without a value to draw gnuplot refuses a plot of legend entries alone: an invisible constant
    // below the range carries them.
    script += "plot " + std::string(panel_data ? "" : "1e-20 notitle, ") + series_items(figure, shown, "$p") +
              "\nunset multiplot\n";
  }
  return script + "unset output\n";
}

std::string render_plot(const plot_figure& figure, std::FILE* out, const std::string& gnuplot,
                        double time_limit_seconds) {
  if (std::none_of(figure.series.begin(), figure.series.end(),
                   [](const plot_series& s) { return !s.points.empty(); }) &&
      std::none_of(figure.bands.begin(), figure.bands.end(), [](const plot_band& b) { return !b.points.empty(); })) {
    return "nothing to plot: no curve has a point";
  }
  std::string head;
  std::size_t size = 0;
  const child_outcome outcome = run_filter(
      {gnuplot, "--default-settings"}, gnuplot_script(figure),
      [&](const char* data, std::size_t n) {
        if (head.size() < 8) head.append(data, std::min(n, 8 - head.size()));
        size += n;
        std::fwrite(data, 1, n, out);
      },
      time_limit_seconds);
  if (outcome.spawn_error != 0) {
    return "cannot run " + gnuplot + ": " + std::strerror(outcome.spawn_error) + " (is gnuplot installed?)";
  }
  if (outcome.timed_out) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", time_limit_seconds);
    return gnuplot + " did not finish within " + limit + " s and was stopped";
  }
  if (outcome.signal != 0) return gnuplot + " was ended by signal " + std::to_string(outcome.signal);
  if (outcome.exit_status == 127 && size == 0)
    return "cannot run " + gnuplot + " (exit status 127; is gnuplot installed?)";
  if (outcome.exit_status != 0) {
    const std::string complaint = gnuplot_complaint(outcome.error_output);
    return gnuplot + " failed (exit status " + std::to_string(outcome.exit_status) + ")" +
           (complaint.empty() ? "" : ": " + complaint);
  }
  if (size == 0) return gnuplot + " wrote no picture";
  if (!has_signature(figure.format, head))
    return gnuplot + "'s output is not a " + format_name(figure.format) + " picture";
  return {};
}

}  // namespace vpscan
