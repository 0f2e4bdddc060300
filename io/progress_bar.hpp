#pragma once

// A progress bar on a stdio stream (standard error): share done, points per second and time left,
// redrawn in place by a thread that polls the sweep's unit counter. It fits the terminal's width,
// uses no escape sequences for TERM=dumb (or no TERM), ends its line cleanly when the scan is
// interrupted, and on a terminal leaves one summary line at the end.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/interrupt_notice.hpp"
#include "io/progress_estimate.hpp"

namespace vpscan {

// What one frame shows.
struct progress_frame {
  double share = 0;                    // 0 to 1
  std::optional<double> points_per_s;  // none while unknown
  std::optional<double> seconds_left;  // none while unknown: "--:--"
};

// The frame's text, at most `columns - 1` characters (the last column is left free so that no
// terminal wraps): "[####......]  43.4%  2.53T points/s   0:02 left", the bar shrunk or dropped,
// then the rate dropped, to fit. The share is rounded down: 100.0% and a full bar only when done.
std::string progress_text(const progress_frame& frame, int columns);

// Seconds as "m:ss" or "h:mm:ss"; "--:--" when unknown.
std::string duration_text(std::optional<double> seconds);

// "vpexplore: swept 100^5 = 1e+10 points in 0.31 s on 15 threads"; for axes of different lengths
// "swept 10x20x100x100x100 = 2e+08 points ...".
std::string sweep_summary(const std::vector<std::uint32_t>& axis_counts, double seconds, unsigned threads);

class progress_bar {
 public:
  // Starts drawing at once and then every quarter second; `units_done` counts finished units out of
  // `total_units`, each `points_per_unit` grid points. The counter must outlive the bar.
  progress_bar(std::FILE* out, const std::atomic<std::uint64_t>& units_done, std::uint64_t total_units,
               double points_per_unit);
  // Stops and clears the line (idempotent); with a summary, writes it as the last line, but only
  // when the stream is a terminal.
  void stop(const std::string& summary = {});
  ~progress_bar() { stop(); }
  progress_bar(const progress_bar&) = delete;
  progress_bar& operator=(const progress_bar&) = delete;

 private:
  void run();
  void draw(double seconds);
  std::string clear_text() const;

  std::FILE* out_;
  const std::atomic<std::uint64_t>& units_done_;
  std::uint64_t total_units_;
  double points_per_unit_;
  bool escapes_;           // the terminal understands "\033[K"
  std::size_t drawn_ = 0;  // characters of the last frame, blanked over without escapes
  progress_estimate estimate_;
  std::optional<interrupt_notice> notice_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vpscan
