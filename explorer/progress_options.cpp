/*
 * Turns the words of the two progress options into a display style and a log interval. The mode
 * and whether standard error is a terminal give a style or none; that style, the mode and the
 * Slurm job id then decide whether a run announces itself. These functions hold no state of their
 * own, and the constructor of scan_progress puts their answers together.
 */
#include "explorer/progress_options.hpp"

#include <cstdlib>
#include <string>

#include "io/number_parse.hpp"

namespace vpscan {

const char* progress_mode_name(progress_mode mode) {
  switch (mode) {
    case progress_mode::always:
      return "always";
    case progress_mode::never:
      return "never";
    case progress_mode::log:
      return "log";
    case progress_mode::automatic:
      break;
  }
  return "auto";
}

// The interval lands in one field and leaves the other at 0: "5%" loses its last character, parses
// as 5 and gives {0.0, 0.05}, while "30" gives {30, 0.0}.
checked<log_every> parse_progress_every(std::string_view text) {
  if (!text.empty() && text.back() == '%') {
    const checked<double> percent = parse_real(text.substr(0, text.size() - 1), 0.001, 100.0, "0.001% and 100%");
    if (!percent.ok()) {
      std::string reason = "'";
      reason.append(text).append("' is not between 0.001% and 100%");
      return failure{reason};
    }
    return log_every{0.0, *percent / 100.0};
  }
  const checked<double> seconds = parse_seconds(text);
  if (!seconds.ok()) return failure{seconds.error() + " (or give a share of the work, such as 5%)"};
  return log_every{*seconds, 0.0};
}

// Text that does not parse silently gives the same default as empty text; the reason is only to be
// had from parse_progress_every.
log_every progress_interval(std::string_view text) {
  if (text.empty()) return log_every{};
  return parse_progress_every(text).value_or(log_every{});
}

std::optional<progress_style> progress_style_of(progress_mode mode, bool terminal) {
  switch (mode) {
    case progress_mode::log:
      return progress_style::log;
    case progress_mode::always:
      return terminal ? progress_style::bar : progress_style::log;
    case progress_mode::automatic:
      if (terminal) return progress_style::bar;
      break;
    case progress_mode::never:
      break;
  }
  return std::nullopt;
}

bool announces(progress_mode mode, std::optional<progress_style> style, std::string_view slurm_job) {
  return style == progress_style::log || (!slurm_job.empty() && mode != progress_mode::never);
}

std::string_view slurm_job_id() {
  // The view points into the environment itself, so it must not be kept across a change of that
  // variable.
  const char* id = std::getenv("SLURM_JOB_ID");
  return id != nullptr ? id : "";
}

}  // namespace vpscan
