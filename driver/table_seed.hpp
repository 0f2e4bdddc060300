#pragma once

// The units a sweep visits ahead of its own order to seed its winner tables, so that the filter
// prunes against a near-final table from the first unit on.

#include <cstdint>
#include <vector>

#include "driver/grid.hpp"
#include "driver/sweep_axes.hpp"
#include "driver/winner_table.hpp"

// A unit by its grid indices: i0 on the a_0 axis, i1 on the b_0 axis.
struct unit_index {
  std::uint32_t i0, i1;
};

// The seed units of an a_0 axis of count0 values and a b_0 axis of count1: every pair of a few
// indices per axis, spread evenly from the first to the last and with the second and the
// next-to-last (where the moments are ill-conditioned and the frontier's ends are won), in sweep
// order and without repeats. Empty for grids too small to gain from seeding.
std::vector<unit_index> seed_units(std::uint32_t count0, std::uint32_t count1);

// Offers the winners of the seed units of `settings` to `winners` ahead of a sweep, by the sweep's
// own unit kernel; their points outside the table are not counted (the sweep counts them in their
// turn). Why this never changes a result: driver/fast_sweep.cpp, Seeding.
void seed_winners(const sweep_settings& settings, const sweep_axes& axes, winner_table& winners);
