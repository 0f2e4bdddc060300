#pragma once

// A piecewise-linear upper envelope of the slots' best s, so that most blocks can be pruned without
// looking up their slot. For every slot k below `limit` and x = k - 1 or x = k (x >= -1), the line
// of segment floor((x + 1.5) / width) evaluated at x is at least best_s[k] (computed in double from
// the float coefficients).

#include <cstddef>

struct best_envelope {
  static constexpr std::size_t max_segments = 16;
  std::size_t segments = 0;  // 0 when nothing is covered (slot 0 empty, or too many slots)
  double limit = 0.0;        // slots [0, limit) are covered (all occupied)
  double width = 1.0;        // a whole number of slots per segment
  alignas(64) float intercept[max_segments] = {};
  alignas(64) float slope[max_segments] = {};  // line s at x: intercept[s] + slope[s] * x
  double magnitude = 0.0;                      // max over segments of |intercept| + |slope| (limit + 1)
};

// The envelope of best_s[0 .. slots) with at most `segments` pieces (1 to max_segments), over the
// longest run of occupied slots from slot 0 (a slot is empty when its best is +infinity).
best_envelope envelope_of(const double* best_s, std::size_t slots, std::size_t segments);
