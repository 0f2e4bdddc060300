/*
 * Draws a one-line progress display from its own thread while other code advances a shared
 * counter. The thread redraws about four times a second until the stop flag is set under the
 * mutex; the condition variable spares it the rest of the interval. Stopping joins the thread
 * before erasing the line, so nothing is drawn afterwards.
 */
#include "explorer/progress_bar.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int bar_width = 30;

// Rate with a metric suffix: "950", "12.3k", "4.56M", "7.89G".
std::string rate_text(double per_second) {
  const char* suffix[] = {"", "k", "M", "G", "T"};
  int i = 0;
  while (per_second >= 1000.0 && i < 4) {
    per_second /= 1000.0;
    ++i;
  }
  char text[32];
  std::snprintf(text, sizeof text, i == 0 ? "%.0f%s" : "%.3g%s", per_second, suffix[i]);
  return text;
}

// Seconds as "m:ss" or "h:mm:ss"; "--:--" when unknown.
std::string duration_text(double seconds) {
  // Catches the NaN that draw passes before any unit is done, and keeps the cast below in range.
  if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 1e9) return "--:--";
  // Rounds before splitting, so 59.6 gives 1:00 and not 0:60.
  const auto total = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

}  // namespace

// thread_ is declared last, so the members run uses are ready when it starts. A total of 0 becomes
// 1 to keep the division in draw defined.
progress_bar::progress_bar(std::FILE* out, const std::atomic<std::uint64_t>& units_done, std::uint64_t total_units,
                           double points_per_unit)
    : out_(out),
      units_done_(units_done),
      total_units_(std::max<std::uint64_t>(total_units, 1)),
      points_per_unit_(points_per_unit),
      thread_([this] { run(); }) {}

void progress_bar::stop() {
  {
    std::lock_guard lock(mutex_);
    // The destructor calls this again after an explicit stop, and a thread can be joined only
    // once.
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
}

void progress_bar::run() {
  const clock_type::time_point start = clock_type::now();
  // Held while drawing and released during the wait, so stop can set the flag only between draws.
  std::unique_lock lock(mutex_);
  do {
    draw(std::chrono::duration<double>(clock_type::now() - start).count());
  } while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; }));
}

void progress_bar::draw(double seconds) const {
  // The clamp keeps the subtraction below from wrapping and the bar within its width, should the
  // counter pass the total.
  const std::uint64_t done = std::min(units_done_.load(std::memory_order_relaxed), total_units_);
  const double share = static_cast<double>(done) / static_cast<double>(total_units_);
  const auto filled = static_cast<int>(share * bar_width);
  const double units_per_second = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
  const double left = units_per_second > 0.0 ? static_cast<double>(total_units_ - done) / units_per_second
                                             : std::numeric_limits<double>::quiet_NaN();
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(bar_width, '.');
  std::fprintf(out_, "\r[%s] %5.1f%%  %s points/s  %s left\033[K", bar.c_str(), 100.0 * share,
               rate_text(units_per_second * points_per_unit_).c_str(), duration_text(left).c_str());
  std::fflush(out_);
}
