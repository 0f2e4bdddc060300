#pragma once

// What a checkpointed frontier search stopped by a signal says on its way out: how far it got,
// where its state is, and the command that continues it.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "explorer/frontier_command.hpp"

namespace vpscan {

// The command that continues the search saved in `checkpoint`: `program` (the words that start it,
// e.g. "vpexplore"), "frontier --resume FILE", then the options a checkpoint does not keep (output,
// format, picture, threads, time limit, progress and the checkpoint interval) as `options` has
// them; every word from outside quoted for the shell (shell_word).
std::string frontier_resume_command(const frontier_options& options, const std::string& checkpoint,
                                    std::string_view program);

// Two lines on `err`: "frontier interrupted at 12.3% (123 of 1000 slots done); its checkpoint is
// saved in FILE" (when the last save failed: "...; FILE holds its last saved checkpoint"), then
// "continue it with: COMMAND" (frontier_resume_command).
void report_stopped_frontier(std::ostream& err, const frontier_options& options, const std::string& checkpoint,
                             std::size_t slots_done, std::size_t slots, bool saved, std::string_view program);

}  // namespace vpscan
