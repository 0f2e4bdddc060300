#pragma once

// What a checkpointed scan stopped by a signal says on its way out: how far it got, where its state
// is, and the command that continues it.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "explorer/cli.hpp"

namespace vpscan {

// The command that continues the scan saved in `checkpoint`: `program` (the words that start it,
// e.g. "vpexplore"), "scan --resume FILE", then the options a checkpoint does not keep (output,
// format, picture, threads, progress and the checkpoint interval) as `options` has them; every word
// from outside quoted for the shell (shell_word).
std::string resume_command(const scan_options& options, const std::string& checkpoint, std::string_view program);

// Two lines on `err`: "scan interrupted at 12.3% (1234 of 10000 units done); its checkpoint is
// saved in FILE" (when the last save failed: "...; FILE holds its last saved checkpoint"), then
// "continue it with: COMMAND" (resume_command).
void report_stopped_scan(std::ostream& err, const scan_options& options, const std::string& checkpoint,
                         std::uint64_t units_done, std::uint64_t units, bool saved, std::string_view program);

}  // namespace vpscan
