#pragma once

// The literal sweep: one heap record per grid point, offered to its slot in sweep order.
// Slow (a full model evaluation per point); kept as the oracle every faster engine is checked against.

#include "sweep/grid.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// Sweeps every grid point of the settings' axes (a_0 outermost, gamma_0 innermost). Points outside the table are
// counted, never stored.
sweep_result reference_sweep(const sweep_settings& settings, const step_observer& on_step);

// The same over the outer steps i0 in [i0_begin, i0_end) only: one contiguous stretch of the sweep.
sweep_result reference_sweep(const sweep_settings& settings, std::uint32_t i0_begin, std::uint32_t i0_end,
                             const step_observer& on_step);

// Merges the result of the stretch that follows `earlier` in sweep order into it: a later record
// replaces a held one only with a strictly smaller s, exactly as if the sweep had run on.
void merge_later(sweep_result& earlier, sweep_result&& later);

}  // namespace vpscan
