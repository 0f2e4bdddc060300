#pragma once

// The angle pi/2 as doubles: the end of the angle coordinates theta_a, theta_b of the frontier's box.

#include <bit>
#include <cstdint>
#include <numbers>

namespace vpscan {

// The double nearest pi/2, just below it (halving the double nearest pi is exact).
inline constexpr double quarter_turn = std::numbers::pi / 2;

// The double just above pi/2: the upper end of the angle sides of the whole box, so that the box
// encloses the real pi/2.
inline constexpr double angle_end = std::bit_cast<double>(std::bit_cast<std::uint64_t>(quarter_turn) + 1);

static_assert(quarter_turn < angle_end && angle_end - quarter_turn < 1e-15);

}  // namespace vpscan
