/*
 * Reports the progress of some work from a background thread, either as a bar redrawn in place or
 * as separate log lines. Every 250 ms the thread reads the shared counters, updates the estimates
 * and draws a frame, or logs a line if one is due. The counters are read through pointers, so they
 * must outlive the thread, which stop() joins. One mutex keeps the thread's output and note() from
 * mixing.
 */
#include "io/progress_meter.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "io/display_text.hpp"
#include "io/error_line.hpp"
#include "io/progress_text.hpp"

namespace vpscan {

namespace {

using clock_type = std::chrono::steady_clock;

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

void write_out(std::FILE* out, const std::string& text) {
  std::fputs(text.c_str(), out);
  std::fflush(out);
}

}  // namespace

// The initializers read work_, not the moved-from parameter, so work_ must be declared before
// estimate_. counted_ has no known total: the largest double keeps its samples from being clamped,
// and only its rate is used.
progress_meter::progress_meter(std::FILE* out, progress_style style, progress_work work, log_every every)
    : out_(out),
      style_(style),
      work_(std::move(work)),
      every_(every),
      escapes_(understands_escapes()),
      estimate_(static_cast<double>(std::max<std::uint64_t>(work_.total, 1))),
      counted_(std::numeric_limits<double>::max()) {
  work_.total = std::max<std::uint64_t>(work_.total, 1);
  std::string ended;
  if (style_ == progress_style::bar) {
    // Without escapes, blanks as wide as the terminal (within the notice's room) cover the last frame.
    ended = escapes_ ? std::string("\r\033[K") : blanked_line(static_cast<std::size_t>(std::min(columns_of(out), 200)));
  }
  notice_.emplace(::fileno(out), ended.append(program_prefix).append(work_.what).append(" interrupted\n"));
  thread_ = std::thread([this] { run(); });
}

std::string progress_meter::clear_text() const {
  if (style_ == progress_style::log) return {};
  return escapes_ ? std::string("\r\033[K") : blanked_line(drawn_);
}

// Has no effect in bar style, where an extra line would break the one being redrawn.
void progress_meter::note(std::string_view line) {
  if (style_ != progress_style::log) return;
  std::lock_guard lock(mutex_);
  write_out(out_, std::string(program_prefix) + display_text(line) + "\n");
}

void progress_meter::stop(const std::string& summary) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  // Notified and joined outside the lock, which run() needs to see the flag and finish.
  wake_.notify_all();
  thread_.join();
  notice_.reset();
  std::string text = clear_text();
  // A log keeps its summary wherever it goes; a bar leaves one only on a terminal.
  if (!summary.empty() && (style_ == progress_style::log || ::isatty(::fileno(out_)) == 1)) text += summary + "\n";
  if (!text.empty()) write_out(out_, text);
}

void progress_meter::run() {
  const clock_type::time_point start = clock_type::now();
  std::unique_lock lock(mutex_);
  do {
    update(std::chrono::duration<double>(clock_type::now() - start).count());
  } while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; }));
}

void progress_meter::update(double seconds) {
  const std::uint64_t done = std::min(work_.done->load(std::memory_order_relaxed), work_.total);
  estimate_.add(seconds, static_cast<double>(done));
  progress_frame frame;
  frame.share = estimate_.done_share();
  frame.rate_unit = work_.rate_unit;
  if (work_.counted != nullptr) {
    // With a counter of its own, the rate shown is measured directly instead of being scaled from
    // finished units; share and time left still come from the units.
    counted_.add(seconds, static_cast<double>(work_.counted->load(std::memory_order_relaxed)));
    frame.points_per_s = counted_.rate();
  } else if (const auto rate = estimate_.rate()) {
    frame.points_per_s = *rate * work_.points_per_unit;
  }
  frame.seconds_left = estimate_.seconds_left();
  if (style_ == progress_style::log) {
    // Either trigger is enough, and a setting of 0 turns its trigger off. With a share step of 0.1
    // and the last line at 0.30, a share of 0.42 logs again.
    const bool by_time = every_.seconds > 0.0 && seconds - logged_at_ >= every_.seconds;
    const bool by_share = every_.share > 0.0 && frame.share - logged_share_ >= every_.share;
    if (done >= work_.total || !(by_time || by_share)) return;  // the summary follows the last unit
    // Both marks move whichever trigger fired, so a line logged for its share also restarts the
    // time interval.
    logged_at_ = seconds;
    logged_share_ = frame.share;
    write_out(out_, progress_log_line(frame, seconds, done, work_.total, work_.unit_name) + "\n");
    return;
  }
  const std::string text = progress_text(frame, columns_of(out_));
  // One write per frame; without escapes, blanks cover what is left of a longer previous frame.
  std::string line = "\r" + text;
  if (escapes_) {
    line += "\033[K";
  } else if (drawn_ > text.size()) {
    line += std::string(drawn_ - text.size(), ' ');
  }
  // Never shrinks: after frames of 70 and 60 characters it stays 70, and the shorter frame is
  // padded with 10 blanks.
  drawn_ = std::max(drawn_, text.size());
  write_out(out_, line);
}

}  // namespace vpscan
