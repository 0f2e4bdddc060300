#pragma once

// How much memory a scan would hold at most, and how much the process may have, so that a scan that
// cannot fit is refused before any work instead of failing or being killed part way.

#include <cstdint>

#include "sweep/grid.hpp"

namespace vpscan {

struct memory_amount {
  std::uint64_t resident = 0;       // bytes of memory in use
  std::uint64_t address_space = 0;  // bytes of address space mapped (a table maps all its slots)
};

// Slots of `settings` that a grid point can reach: those of the window whose vp lies within
// [-0.001, 0.085], which holds every vp the model computes on [0, 1]^5 (exactly 0 to 1/12; rounding
// and the strict moment's ill-conditioned zone stray by less than 1.3e-4). An estimate for the
// budget below, never used to place a point.
std::uint64_t reachable_slots(const sweep_settings& settings);

// Resident bytes one winner table of a scan of `settings` holds at most, roughly.
std::uint64_t table_memory(const sweep_settings& settings);

// What a scan of `settings` on `threads` threads holds at most, roughly: the job's table (the
// start's, moved into it; shared by its threads, then the result's, whose records are made as the
// listing is written), the encoded file while a `checkpointed` scan saves (encoded from the table
// itself), the checkpoint's bytes a `resumed` one reads, and the finished-unit sets (a few runs per
// thread, whatever the grid). Tables hold a word per 64 slots, a lone winner's entry per chunk of
// 64 slots holding one winner and a chunk per chunk holding more (winner_table.hpp).
memory_amount scan_memory_need(const sweep_settings& settings, unsigned threads, bool resumed, bool checkpointed);

// What the process may take: the address space of its limits (RLIMIT_AS and RLIMIT_DATA, which
// counts private mappings too), and memory, also bounded by the system's available memory
// (MemAvailable of /proc/meminfo); UINT64_MAX for what is neither known nor limited.
memory_amount available_memory();

}  // namespace vpscan
