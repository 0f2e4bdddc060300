#pragma once

// The lines a checkpointed run (a scan, a frontier search) stopped by a signal ends with.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace vpscan {

// Two lines on `err`: "RUN interrupted at 12.3% (1234 of 10000 NOUNs done); its checkpoint is saved
// in FILE" (when the last save failed: "...; FILE holds its last saved checkpoint"), then "continue
// it with: COMMAND". The share is rounded down to a tenth of a percent, so it reads 100% only when
// all is done.
void report_stopped_run(std::ostream& err, std::string_view run, std::uint64_t done, std::uint64_t total,
                        std::string_view noun, const std::string& checkpoint, bool saved, const std::string& command);

}  // namespace vpscan
