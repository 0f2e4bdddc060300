#pragma once

// The one progress display of a long run on a stdio stream (standard error), in one of two styles:
// a bar redrawn in place on a terminal, or a log of plain lines for batch jobs. Either way a thread
// polls the run's counters and estimates the time left (progress_estimate); interrupted by SIGINT,
// SIGTERM or SIGHUP it ends its line and says "vpexplore: WHAT interrupted" (interrupt_notice).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "io/interrupt_notice.hpp"
#include "io/progress_estimate.hpp"

namespace vpscan {

enum class progress_style {
  bar,  // redrawn in place; fits the terminal's width; no escape sequences for TERM=dumb or no TERM
  log,  // one line every so often (progress_log_line), never a carriage return
};

// What the display counts. The counters must outlive the display.
struct progress_work {
  const std::atomic<std::uint64_t>* done = nullptr;  // units finished
  std::uint64_t total = 1;                           // units in all
  double points_per_unit = 1.0;                      // the rate shown: units per second times this
  const std::atomic<std::uint64_t>* counted = nullptr;  // when set, the rate shown is this count per second
  const char* rate_unit = "points";                     // "points" or "boxes"
  std::string unit_name = "units";                      // the log's "434 of 1000 units"
  std::string what = "scan";                            // the interrupt notice's "scan interrupted"
};

// When a log writes a line: once `seconds` have passed or `share` more of the work is done since
// the last one (or the start), whichever comes first; 0 turns either off.
struct log_every {
  double seconds = 60.0;
  double share = 0.1;
};

class progress_meter {
 public:
  // Starts at once: a bar draws its first frame now and then every quarter second; a log polls as
  // often and writes its first line when `every` says.
  progress_meter(std::FILE* out, progress_style style, progress_work work, log_every every = {});
  // A line of the run's own (a checkpoint saved): written in the log style, dropped by the bar.
  void note(std::string_view line);
  // Stops (idempotent). The bar clears its line and writes the summary, if any, only on a
  // terminal; the log writes it always.
  void stop(const std::string& summary = {});
  ~progress_meter() { stop(); }
  progress_meter(const progress_meter&) = delete;
  progress_meter& operator=(const progress_meter&) = delete;

 private:
  void run();
  void update(double seconds);
  std::string clear_text() const;

  std::FILE* out_;
  progress_style style_;
  progress_work work_;
  log_every every_;
  bool escapes_;           // the terminal understands "\033[K"
  std::size_t drawn_ = 0;  // characters of the last frame, blanked over without escapes
  progress_estimate estimate_;
  progress_estimate counted_;  // of work_.counted, for its rate
  double logged_at_ = 0.0, logged_share_ = 0.0;
  std::optional<interrupt_notice> notice_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vpscan
