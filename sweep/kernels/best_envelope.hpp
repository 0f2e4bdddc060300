#pragma once

// A piecewise-linear upper envelope of the slots' best s over a range of slot positions, so that
// most blocks can be pruned without looking up their slot. For every whole x in [first, last], the
// line of segment floor((x - first + 0.5) / width) evaluated at x is at least the best s of slot(x),
// where slot(x) = max(x, 0) (computed in double from the float coefficients).

#include <cstddef>

#include "sweep/kernels/best_s_view.hpp"

namespace vpscan {

struct best_envelope {
  static constexpr std::size_t max_segments = 16;
  std::size_t segments = 0;  // 0 when nothing is covered
  double first = 0.0;        // the whole x in [first, last] are covered (first >= -1)
  double last = -1.0;
  double width = 1.0;  // a whole number of positions per segment
  alignas(64) float intercept[max_segments] = {};
  alignas(64) float slope[max_segments] = {};  // line s at x: intercept[s] + slope[s] * x
  double magnitude = 0.0;                      // max over segments of |intercept| + |slope| (|x| + 1)
};

// The envelope of best_s[0 .. slots) with at most `segments` pieces (1 to max_segments) over the
// positions from max(first_x, -1) to last_x, or to the position before the first empty slot (best
// +infinity) if that comes sooner; it covers nothing when slot(first_x) is empty, when the range is
// empty, or when it reaches beyond 2^20.
best_envelope envelope_of(best_s_view best_s, std::size_t slots, std::size_t segments, long first_x, long last_x);

}  // namespace vpscan
