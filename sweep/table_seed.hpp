#pragma once

// The units a sweep visits ahead of its own order to seed its winner tables, so that the filter
// prunes against a near-final table from the first unit on.

#include <cstdint>
#include <vector>

#include "sweep/grid.hpp"
#include "sweep/sweep_axes.hpp"
#include "sweep/winner_table.hpp"

namespace vpscan {

// The seed units of a grid, as unit numbers (i0 * count(b_0) + i1, unit_kernel's numbering) in
// increasing order: every pair of a few indices per axis, spread evenly from the first to the last
// and with the second and the next-to-last (where the moments are ill-conditioned and the frontier's
// ends are won), without repeats. Empty for grids too small to gain from seeding.
std::vector<std::uint64_t> seed_units(const sweep_settings& settings);

// Offers the winners of the seed units of `settings` to `winners` ahead of a sweep, by the sweep's
// own unit kernel; their points outside the table are not counted (the sweep counts them in their
// turn). Why this never changes a result: sweep/fast_sweep.cpp, Seeding.
void seed_winners(const sweep_settings& settings, const sweep_axes& axes, winner_table& winners);

}  // namespace vpscan
