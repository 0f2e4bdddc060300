/*
 * Formats the numbers of a running or finished sweep as text, without writing to a stream or
 * keeping state. The frame and the log line share rate_text and duration_text, and both floor the
 * share to a tenth of a percent. The frame is fitted to a width by trying its longest form first,
 * while the log line and the summary ignore the width and start with program_prefix.
 */
#include "io/progress_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/error_line.hpp"

namespace vpscan {

namespace {

constexpr int widest_bar = 30;
constexpr int narrowest_bar = 5;

// Rate with a metric suffix: "950", "12.3k", "4.56M", "7.89G", "3.50T".
std::string rate_text(double per_second) {
  const char* suffix[] = {"", "k", "M", "G", "T", "P", "E"};
  std::size_t i = 0;
  // The limit is 999.5, not 1000, because 999.7 printed without decimals would round to "1000";
  // divided once more it becomes "1.00k". At the last suffix the loop stops, and larger rates just
  // grow more digits.
  while (per_second >= 999.5 && i + 1 < std::size(suffix)) {
    per_second /= 1000.0;
    ++i;
  }
  // Three significant digits, trailing zeros kept, so that the width stays put: "3.50T", "12.0k".
  const int decimals = i == 0 || per_second >= 99.95 ? 0 : per_second >= 9.995 ? 1 : 2;
  char text[32];
  std::snprintf(text, sizeof text, "%.*f%s", decimals, per_second, suffix[i]);
  return text;
}

}  // namespace

std::string duration_text(std::optional<double> seconds) {
  // The bound of 1e9 keeps the cast below in range; the finite test catches NaN, which would pass
  // both comparisons.
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0.0 || *seconds > 1e9) return "--:--";
  // Rounded before it is split, so 59.6 becomes 60 and prints "1:00", not "0:60".
  const auto total = static_cast<long long>(*seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

std::string progress_text(const progress_frame& frame, int columns) {
  const double share = std::clamp(frame.share, 0.0, 1.0);
  char percent[16];
  // A share of 0.9996 gives 999.6, floored to 999 and shown as 99.9%; printf's own rounding would
  // show 100.0%.
  std::snprintf(percent, sizeof percent, "%5.1f%%", std::floor(share * 1000.0) / 10.0);
  // Fixed widths (rate 5, time left 5 up to an hour), so that the bar keeps its width as values change.
  char rate[32], left[32];
  std::snprintf(rate, sizeof rate, "%5s %s/s",
                (frame.points_per_s ? rate_text(*frame.points_per_s) : std::string("--")).c_str(), frame.rate_unit);
  std::snprintf(left, sizeof left, "%5s left", duration_text(frame.seconds_left).c_str());
  const auto room = static_cast<std::size_t>(std::max(columns - 1, 0));
  // Widest first: bar, share, rate and time left; then the bar shrinks, then goes; then the rate.
  const std::string full = std::string(percent) + "  " + rate + "  " + left;  // 34 characters
  std::string text = full;
  // The 3 is for "[" and "] ". With 34 characters in full, a bar of 5 needs room for 42, and the
  // bar reaches its widest, 30, at 67.
  if (full.size() + 3 + narrowest_bar <= room) {
    const std::size_t width = std::min<std::size_t>(widest_bar, room - full.size() - 3);
    const auto filled = std::min(width, static_cast<std::size_t>(share * static_cast<double>(width)));
    text.assign(1, '[');
    text.append(filled, '#').append(width - filled, '.').append("] ").append(full);
  } else if (full.size() > room) {
    text = std::string(percent) + "  " + std::string(left);
  }
  if (text.size() > room) text.resize(room);
  return text;
}

std::string sweep_summary(const std::vector<std::uint32_t>& axis_counts, double seconds, unsigned threads) {
  // A double, since five axes of 100 already exceed 32 bits.
  double points = 1;
  std::string grid;
  for (const std::uint32_t count : axis_counts) {
    points *= count;
    if (!grid.empty()) grid += 'x';
    grid += std::to_string(count);
  }
  // Equal axes collapse to a power: 100, 100, 100 gives "100^3". The emptiness test is needed
  // because all_of is true for no elements and front() would then be undefined.
  if (!axis_counts.empty() && std::all_of(axis_counts.begin(), axis_counts.end(),
                                          [&](std::uint32_t count) { return count == axis_counts.front(); })) {
    grid = std::to_string(axis_counts.front());
    grid += '^';
    grid += std::to_string(axis_counts.size());
  }
  char time[32];
  std::snprintf(time, sizeof time, "%.3g s", seconds);
  char text[256];
  std::snprintf(text, sizeof text, "swept %s = %.3g points in %s on %u thread%s", grid.c_str(), points,
                seconds < 60.0 ? time : duration_text(seconds).c_str(), threads, threads == 1 ? "" : "s");
  return std::string(program_prefix) + text;
}

std::string progress_log_line(const progress_frame& frame, double seconds, std::uint64_t done, std::uint64_t total,
                              std::string_view unit_name) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.1f%%", std::floor(std::clamp(frame.share, 0.0, 1.0) * 1000.0) / 10.0);
  const std::string rate = frame.points_per_s ? rate_text(*frame.points_per_s) : std::string("--");
  return std::string(program_prefix) + percent + " (" + std::to_string(done) + " of " + std::to_string(total) + " " +
         std::string(unit_name) + ") after " + duration_text(seconds) + ", " + rate + " " + frame.rate_unit +
         "/s, " + duration_text(frame.seconds_left) + " left";
}

}  // namespace vpscan
