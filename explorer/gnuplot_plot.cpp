#include "explorer/gnuplot_plot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "explorer/child_process.hpp"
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

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, code = lead & 0x1Fu;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, code = lead & 0x0Fu;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, code = lead & 0x07u;
  else
    return 0;
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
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

// The style of the i-th curve: solid and widest first, then dashed, dotted, ... and thinner, each with
// its own marker, so that a later curve drawn over an earlier one leaves it visible.
std::string series_style(std::size_t i, double scale) {
  static constexpr int point_types[] = {7, 4, 8, 12, 6, 10};  // disc, square, triangle, diamond, circle, ...
  static constexpr double point_sizes[] = {1.1, 0.9, 0.9, 0.9, 0.8, 0.8};
  const std::size_t k = i % std::size(point_types);
  char widths[64];
  std::snprintf(widths, sizeof widths, " linewidth %.2f pointtype %d pointsize %.2f",
                std::max(2.2 - 0.6 * static_cast<double>(i), 0.8), point_types[k], point_sizes[k] * scale);
  return " with linespoints linetype " + std::to_string(i + 1) + " dashtype " + std::to_string(i % 5 + 1) + widths;
}

bool has_signature(picture_format format, std::string_view head) {
  switch (format) {
    case picture_format::png:
      return head.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    case picture_format::pdf:
      return head.substr(0, 5) == "%PDF-";
    case picture_format::svg:
      return head.substr(0, 5) == "<?xml" || head.substr(0, 4) == "<svg";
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

std::string gnuplot_script(const plot_figure& figure) {
  std::string script = "set encoding utf8\n" + terminal_line(figure) + "set output\n";
  for (std::size_t i = 0; i < figure.series.size(); ++i) {
    script += data_block("$d" + std::to_string(i), figure.series[i].points);
  }
  script += "set title " + gnuplot_string(figure.title) + "\n";
  script += "set xlabel " + gnuplot_string(figure.x_label) + "\n";
  script += "set ylabel " + gnuplot_string(figure.y_label) + "\n";
  // Below the plot area, never over a curve.
  script += "set key outside top center horizontal box samplen 5 height 0.5\nset grid\n";
  script += range_line("x", figure.axes.x) + range_line("y", figure.axes.y);
  if (figure.axes.log_y) script += "set logscale y\n";
  script += "plot";
  for (std::size_t i = 0; i < figure.series.size(); ++i) {
    const std::string style =
        series_style(i, picture_scale(figure)) + " title " + gnuplot_string(figure.series[i].label);
    script += i == 0 ? " " : ", ";
    script += figure.series[i].points.empty() ? "keyentry" + style : "$d" + std::to_string(i) + " using 1:2" + style;
  }
  return script + "\nunset output\n";
}

std::string render_plot(const plot_figure& figure, std::FILE* out, const std::string& gnuplot) {
  if (std::none_of(figure.series.begin(), figure.series.end(),
                   [](const plot_series& s) { return !s.points.empty(); })) {
    return "nothing to plot: no curve has a point";
  }
  std::string head;
  std::size_t size = 0;
  const child_outcome outcome = run_filter({gnuplot}, gnuplot_script(figure), [&](const char* data, std::size_t n) {
    if (head.size() < 8) head.append(data, std::min(n, 8 - head.size()));
    size += n;
    std::fwrite(data, 1, n, out);
  });
  if (outcome.spawn_error != 0) {
    return "cannot run " + gnuplot + ": " + std::strerror(outcome.spawn_error) + " (is gnuplot installed?)";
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
