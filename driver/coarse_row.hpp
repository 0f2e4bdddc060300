#pragma once

// Single-precision copies of one unit's bound terms for the block filter's first test, with the
// slacks that keep that test conservative.

#include <cstddef>
#include <vector>

#include "driver/best_envelope.hpp"
#include "driver/block_filter.hpp"

// The per-weight terms of one component, as the fast sweep holds them in double.
struct bound_terms {
  const double* vp_share;  // component 0: vp_partial(P_0, C_0); component 1: P_1 - C_1
  const double* share;     // share of the bound (component 0: with 1/3)
  const double* cos_term;
  const double* sin_term;
  const double* P;         // component 1 only: the moments and corrections vp is formed from
  const double* C;
  std::size_t count;
};

class coarse_unit {
 public:
  // Converts component 1's terms and sets the slacks for every row of the unit.
  void prepare(const bound_terms& c0, const bound_terms& c1, std::size_t slots, const best_envelope& envelope);
  // The coarse row of component 0's weight i2.
  coarse_row row(std::size_t i2) const;

 private:
  std::vector<float> position1_, share1_, cos1_, sin1_;
  const bound_terms* c0_ = nullptr;
  double scale_ = 0.0;
  double bound_slack_ = 0.0;
  best_envelope envelope_;
  coarse_row base_{};
};
