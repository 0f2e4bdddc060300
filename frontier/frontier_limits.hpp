#pragma once

// The limits of a frontier search's settings (frontier_settings), shared by every front that builds
// them and by their help.

#include <cstdint>

namespace vpscan {

// Slots M.
inline constexpr std::uint64_t min_frontier_slots = 1;
inline constexpr std::uint64_t max_frontier_slots = 1000000;
// The gap U - L a slot is refined to: above the margins of the lower bound (frontier_search.cpp).
inline constexpr double min_frontier_tolerance = 1e-11;
inline constexpr double max_frontier_tolerance = 1.0;
// Boxes evaluated per slot.
inline constexpr std::uint64_t min_frontier_boxes = 1;
inline constexpr std::uint64_t max_frontier_boxes = 1000000000000;
// Seconds of the whole search, when limited.
inline constexpr double min_frontier_time_limit = 0.001;
inline constexpr double max_frontier_time_limit = 1e7;

}  // namespace vpscan
