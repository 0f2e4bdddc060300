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
  const double* P;  // the moments, whose size bounds the rounding of every other term
  std::size_t count;
};

class coarse_unit {
 public:
  // Converts both components' terms and sets the slacks for the unit.
  void prepare(const bound_terms& c0, const bound_terms& c1, const slot_window& window, const best_envelope& envelope);
  // The single-precision grid; valid until the next prepare.
  const coarse_grid& grid() const { return grid_; }

 private:
  std::vector<float> position0_, share0_, cos0_, sin0_;
  std::vector<float> position1_, share1_, cos1_, sin1_;
  best_envelope envelope_;
  coarse_grid grid_{};
};
