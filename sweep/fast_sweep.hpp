#pragma once

// The fast sweep: the same slot table as reference_sweep, bit for bit, without per-point records.

#include <atomic>
#include <cstdint>

#include "sweep/grid.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// On one thread, calling on_step at the start of each outer step like reference_sweep.
sweep_result fast_sweep(const sweep_settings& settings, const step_observer& on_step);

// On `threads` threads (at least 1); the result does not depend on the thread count. The work is
// count(a_0) * count(b_0) units (one per (a_0, b_0) pair, unit u = i0 * count(b_0) + i1); when `units_done` is given it
// is incremented as units finish, for a progress display on another thread. When `cancel` is given
// and becomes true, the threads stop taking units and the result has `cancelled` set: it then covers
// part of the grid only and must be discarded.
sweep_result parallel_sweep(const sweep_settings& settings, unsigned threads,
                            std::atomic<std::uint64_t>* units_done = nullptr,
                            const std::atomic<bool>* cancel = nullptr);

}  // namespace vpscan
