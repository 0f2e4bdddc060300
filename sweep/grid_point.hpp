#pragma once

// A point of the grid by its indices.

#include <cstdint>

namespace vpscan {

// Grid indices of a point, a_0 to gamma_0; lexicographic order is sweep order.
struct grid_point {
  std::uint32_t i[5];
};

}  // namespace vpscan
