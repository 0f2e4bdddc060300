#include "io/progress_estimate.hpp"

#include <algorithm>

namespace vpscan {

progress_estimate::progress_estimate(double total_units) : total_(std::max(total_units, 1.0)) {
  samples_.push_back({0.0, 0.0});
}

std::optional<double> progress_estimate::rate_at(const sample& now) const {
  const double window = std::max(min_window, window_share * now.seconds);
  // The latest sample at least a window old, or the start while the run is younger than the window.
  const sample* from = &samples_.front();
  for (const sample& s : samples_) {
    if (now.seconds - s.seconds < window) break;
    from = &s;
  }
  const double interval = now.seconds - from->seconds;
  const double work = now.units - from->units;
  if (interval < min_interval || work < min_units) return std::nullopt;
  return work / interval;
}

void progress_estimate::add(double seconds, double units_done) {
  const sample now{std::max(seconds, samples_.back().seconds), std::clamp(units_done, samples_.back().units, total_)};
  samples_.push_back(now);
  // Keep one sample older than the window, for the rate's start.
  const double window = std::max(min_window, window_share * now.seconds);
  while (samples_.size() > 2 && now.seconds - samples_[1].seconds >= window) samples_.pop_front();
  rate_ = rate_at(now);
  const bool was_stable = stable_;
  if (!rate_) {
    finish_times_.clear();  // a stall or a gap: agreement must be found again
    return;
  }
  finish_times_.push_back(now.seconds + (total_ - now.units) / *rate_);
  if (finish_times_.size() > agreeing) finish_times_.pop_front();
  stable_ = false;
  if (finish_times_.size() == agreeing) {
    // Twice the tolerance to stay stable than to become it, so that the display does not flicker.
    const double allowed = (was_stable ? 2.0 : 1.0) * tolerance * (finish_times_.back() - now.seconds) + slack;
    const auto [low, high] = std::minmax_element(finish_times_.begin(), finish_times_.end());
    stable_ = *high - *low <= allowed;
  }
}

double progress_estimate::done_share() const { return samples_.back().units / total_; }

std::optional<double> progress_estimate::rate() const { return rate_; }

std::optional<double> progress_estimate::seconds_left() const {
  const sample& now = samples_.back();
  if (now.units >= total_) return 0.0;
  if (!stable_ || !rate_) return std::nullopt;
  return (total_ - now.units) / *rate_;
}

}  // namespace vpscan
