#pragma once

// Grid axis values and the sweep's settings.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "model/moment.hpp"

// Value i of an axis with `points` values: the double quotient i / (points - 1); exact 0 and 1 at the ends.
inline double grid_value(std::uint32_t i, std::uint32_t points) {
  return static_cast<double>(i) / static_cast<double>(points - 1);
}

struct sweep_settings {
  std::uint32_t points = 100;  // values per axis, at least 2
  std::size_t slots = 1000;    // slot count, at least 1
  bool crossed = false;        // pairing of component 1
  moment_mode moment = moment_mode::strict;
};

// Called at the start of each outer step i0 (a_0 = grid_value(i0)), before any of its points.
using step_observer = std::function<void(std::uint32_t i0)>;
