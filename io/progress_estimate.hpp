#pragma once

// Time left of a sweep, estimated from the work actually done. Units differ in cost (pruning makes
// the early ones dearer), so the rate is measured over a recent window of the run, not from its
// start; and the estimate is withheld until successive ones agree, so that a guess from the first
// units never shows. Pure: fed (seconds since start, units done) samples, it reads no clock.

#include <cstddef>
#include <deque>
#include <optional>

namespace vpscan {

class progress_estimate {
 public:
  // The rate is measured over the last max(min_window, window_share * elapsed) seconds, and never
  // over less than min_interval seconds or fewer than min_units units.
  static constexpr double min_window = 2.0;
  static constexpr double window_share = 0.25;
  static constexpr double min_interval = 1.0;
  static constexpr double min_units = 2.0;
  // Stable while the last `agreeing` estimates of the finish time lie within `tolerance` times the
  // time left (plus `slack` seconds) of each other; twice that keeps a stable estimate stable.
  static constexpr std::size_t agreeing = 3;
  static constexpr double tolerance = 0.2;
  static constexpr double slack = 0.25;

  // `total_units` of work; the run starts at (0 s, 0 units).
  explicit progress_estimate(double total_units);

  // Records that `units_done` units were done `seconds` after the start (both never decrease).
  void add(double seconds, double units_done);

  // Share of the work done, 0 to 1.
  double done_share() const;
  // Units per second over the recent window; none until the window holds enough time and work.
  std::optional<double> rate() const;
  // Seconds left: 0 when done, none until the estimate is stable or while no work is being done.
  std::optional<double> seconds_left() const;

 private:
  struct sample {
    double seconds, units;
  };
  std::optional<double> rate_at(const sample& now) const;

  double total_;
  std::deque<sample> samples_;       // oldest first; the front is the last one before the window
  std::deque<double> finish_times_;  // the latest estimates of the finish time, oldest first
  std::optional<double> rate_;
  bool stable_ = false;
};

}  // namespace vpscan
