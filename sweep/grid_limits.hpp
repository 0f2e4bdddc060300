#pragma once

// The limits of a grid scan's settings, shared by every front that builds settings and every reader
// of a scan's files.

#include <cstdint>

namespace vpscan {

// Values per axis given as one number for all axes (--points).
inline constexpr std::uint64_t max_points = 100000;
// Slots of the winner table.
inline constexpr std::uint64_t max_slots = 100000000;
// Threads of one process.
inline constexpr std::uint64_t max_threads = 1024;
// Caps: every axis count and the product of the counts (below 2^64, so every count stays exact).
inline constexpr std::uint64_t max_axis_points = 100000;
inline constexpr std::uint64_t max_grid_points = 10000000000000000000u;
// The narrowest vp window: it keeps the slot scale (M - 1) / (HI - LO) finite for every slot count.
inline constexpr double min_vp_width = 1e-12;

}  // namespace vpscan
