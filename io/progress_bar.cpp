/*
 * Draws a one-line progress display from a thread of its own and formats the texts around it. The
 * constructor starts the thread, which every 250 ms reads the counter of finished units, feeds it
 * to the estimate and rewrites the line in place. stop() ends the thread, then clears the line and
 * may leave a summary. The mutex covers drawing and the stop flag.
 */
#include "io/progress_bar.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "io/error_line.hpp"

namespace vpscan {

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int widest_bar = 30;
constexpr int narrowest_bar = 5;

// Rate with a metric suffix: "950", "12.3k", "4.56M", "7.89G", "3.50T".
std::string rate_text(double per_second) {
  const char* suffix[] = {"", "k", "M", "G", "T", "P", "E"};
  std::size_t i = 0;
  // The limit is 999.5 because "%.0f" would round anything above it to "1000"; 999.6 is divided to
  // 0.9996 and prints as "1.00k".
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

// Columns of the terminal behind `out`; 80 when it is none or does not say.
int columns_of(std::FILE* out) {
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool understands_escapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// "\r", `blanks` blanks, "\r": the line emptied without escape sequences.
std::string blanked_line(std::size_t blanks) {
  std::string text(blanks + 2, ' ');
  text.front() = text.back() = '\r';
  return text;
}

}  // namespace

std::string duration_text(std::optional<double> seconds) {
  // These tests must precede the cast below: converting NaN or a double too large for long long is
  // undefined.
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0.0 || *seconds > 1e9) return "--:--";
  // Rounded to whole seconds before the split, so 59.6 gives "1:00" and not "0:60".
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
  // Rounded down, so that 100.0% shows only when the work is done: a share of 0.9996 gives 99.9%.
  std::snprintf(percent, sizeof percent, "%5.1f%%", std::floor(share * 1000.0) / 10.0);
  // Fixed widths (rate 5, time left 5 up to an hour), so that the bar keeps its width as values change.
  char rate[32], left[32];
  std::snprintf(rate, sizeof rate, "%5s points/s",
                (frame.points_per_s ? rate_text(*frame.points_per_s) : std::string("--")).c_str());
  std::snprintf(left, sizeof left, "%5s left", duration_text(frame.seconds_left).c_str());
  // The last column stays free, as a full line could make the terminal wrap and "\r" would then
  // return to the wrong row.
  const auto room = static_cast<std::size_t>(std::max(columns - 1, 0));
  // Widest first: bar, share, rate and time left; then the bar shrinks, then goes; then the rate.
  const std::string full = std::string(percent) + "  " + rate + "  " + left;  // 34 characters
  std::string text = full;
  if (full.size() + 3 + narrowest_bar <= room) {
    // The 3 are the two brackets and a blank. With 80 columns, 79 - 34 - 3 = 42 is capped at 30;
    // with 43 columns the bar gets its least width, 5.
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
  // A double, since the product of several 32-bit counts can exceed any integer type here.
  double points = 1;
  std::string grid;
  for (const std::uint32_t count : axis_counts) {
    points *= count;
    if (!grid.empty()) grid += 'x';
    grid += std::to_string(count);
  }
  // Equal counts are shortened: {50, 50, 50} gives "50^3" in place of "50x50x50".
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

progress_bar::progress_bar(std::FILE* out, const std::atomic<std::uint64_t>& units_done, std::uint64_t total_units,
                           double points_per_unit)
    : out_(out),
      units_done_(units_done),
      total_units_(std::max<std::uint64_t>(total_units, 1)),
      points_per_unit_(points_per_unit),
      escapes_(understands_escapes()),
      estimate_(static_cast<double>(total_units_)) {
  // Without escapes, blanks as wide as the terminal (within the notice's room) cover the last frame.
  const auto blanks = static_cast<std::size_t>(std::min(columns_of(out), 200));
  std::string ended = escapes_ ? std::string("\r\033[K") : blanked_line(blanks);
  notice_.emplace(::fileno(out), ended.append(program_prefix).append("scan interrupted\n"));
  // Started last, because run() uses the estimate and the other members at once.
  thread_ = std::thread([this] { run(); });
}

std::string progress_bar::clear_text() const { return escapes_ ? std::string("\r\033[K") : blanked_line(drawn_); }

// Only the first call does the work; a later one returns at the flag without printing again.
void progress_bar::stop(const std::string& summary) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // The mutex has to be released by now: run() must take it again to leave its wait, so joining
  // under the lock would deadlock.
  thread_.join();
  notice_.reset();
  std::string text = clear_text();
  // Cleared line and summary go out in one write; when the stream is not a terminal, the summary
  // is dropped.
  if (!summary.empty() && ::isatty(::fileno(out_)) == 1) text += summary + "\n";
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void progress_bar::run() {
  const clock_type::time_point start = clock_type::now();
  std::unique_lock lock(mutex_);
  do {
    // Drawn with the mutex held, which wait_for gives up while it sleeps. The first frame appears
    // at once, and stop() cuts the wait short.
    draw(std::chrono::duration<double>(clock_type::now() - start).count());
  } while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; }));
}

void progress_bar::draw(double seconds) {
  // Relaxed order is enough, as the count is used only as a number and no other data is read on
  // the strength of it.
  const std::uint64_t done = std::min(units_done_.load(std::memory_order_relaxed), total_units_);
  estimate_.add(seconds, static_cast<double>(done));
  progress_frame frame;
  frame.share = estimate_.done_share();
  if (const auto rate = estimate_.rate()) frame.points_per_s = *rate * points_per_unit_;
  frame.seconds_left = estimate_.seconds_left();
  const std::string text = progress_text(frame, columns_of(out_));
  // One write per frame; without escapes, blanks cover what is left of a longer previous frame.
  std::string line = "\r" + text;
  if (escapes_) {
    line += "\033[K";
  } else if (drawn_ > text.size()) {
    line += std::string(drawn_ - text.size(), ' ');
  }
  // The widest frame so far, not the last one: clear_text() blanks this many columns when there
  // are no escapes.
  drawn_ = std::max(drawn_, text.size());
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

}  // namespace vpscan
