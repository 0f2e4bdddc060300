#pragma once

// The texts of a progress display: a bar's frame, a log line, durations and the summary of a sweep.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpscan {

// What one frame shows.
struct progress_frame {
  double share = 0;                    // 0 to 1
  std::optional<double> points_per_s;  // none while unknown
  std::optional<double> seconds_left;  // none while unknown: "--:--"
  const char* rate_unit = "points";    // what the rate counts, five letters: "points" or "boxes"
};

// The frame's text, at most `columns - 1` characters (the last column is left free so that no
// terminal wraps): "[####......]  43.4%  2.53T points/s   0:02 left", the bar shrunk or dropped,
// then the rate dropped, to fit. The share is rounded down: 100.0% and a full bar only when done.
std::string progress_text(const progress_frame& frame, int columns);

// One line of a log, without its newline: "vpexplore: 43.4% (434 of 1000 units) after 0:05, 2.53T
// points/s, 0:02 left", `seconds` since the start; the share rounded down as in the bar.
std::string progress_log_line(const progress_frame& frame, double seconds, std::uint64_t done, std::uint64_t total,
                              std::string_view unit_name);

// Seconds as "m:ss" or "h:mm:ss"; "--:--" when unknown.
std::string duration_text(std::optional<double> seconds);

// "vpexplore: swept 100^5 = 1e+10 points in 0.31 s on 15 threads"; for axes of different lengths
// "swept 10x20x100x100x100 = 2e+08 points ...".
std::string sweep_summary(const std::vector<std::uint32_t>& axis_counts, double seconds, unsigned threads);

}  // namespace vpscan
