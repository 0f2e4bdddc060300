#pragma once

// A quadratic upper envelope of the slots' best s, so that most blocks can be pruned without
// looking up their slot: best_s[k] <= at(x) for every slot k < limit and every x in [k, k + 1).

#include <cstddef>

struct best_envelope {
  double c0 = 0.0, c1 = 0.0, c2 = 0.0;  // at(x) = c0 + x (c1 + x c2)
  double limit = 0.0;                   // slots [0, limit) are all occupied and covered

  double at(double x) const { return c0 + x * (c1 + x * c2); }
};

// The envelope of best_s[0 .. slots): covers the longest run of occupied slots from slot 0 (a slot is
// empty when its best is +infinity); limit 0 when slot 0 is empty.
best_envelope envelope_of(const double* best_s, std::size_t slots);
