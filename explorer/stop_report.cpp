/*
 * Writes the closing message of an interrupted run as two report_line calls, the state first and
 * then the command.
 */
#include "explorer/stop_report.hpp"

#include <cmath>
#include <cstdio>

#include "io/error_line.hpp"
#include "io/reason_text.hpp"

namespace vpscan {

void report_stopped_run(std::ostream& err, std::string_view run, std::uint64_t done, std::uint64_t total,
                        std::string_view noun, const std::string& checkpoint, bool saved, const std::string& command) {
  char share[32];
  // A run of no units counts as complete, which also avoids 0 / 0.
  const double part = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  // Floored before printing: 9999 of 10000 gives 999.9, then 999, then 99.9%, where %.1f alone
  // would round 99.99 to 100.0%.
  std::snprintf(share, sizeof share, "%.1f%%", std::floor(part * 1000.0) / 10.0);
  report_line(err, std::string(run) + " interrupted at " + share + " (" + std::to_string(done) + " of " +
                       counted(total, noun) + " done); " +
                       (saved ? "its checkpoint is saved in " + checkpoint
                              : checkpoint + " holds its last saved checkpoint"));
  report_line(err, "continue it with: " + command);
}

}  // namespace vpscan
