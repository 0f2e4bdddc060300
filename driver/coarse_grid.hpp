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

// An envelope of the run of occupied slots that begins at the first occupied one, `first_slot`: a
// zoomed scan may leave its lowest slots empty. Its slot x stands for the table's slot first_slot + x.
struct shifted_envelope {
  best_envelope envelope;
  std::size_t first_slot = 0;
};

// The shifted envelope of best_s[0 .. slots) with at most `segments` pieces (see envelope_of).
shifted_envelope envelope_from_first_occupied(const double* best_s, std::size_t slots, std::size_t segments);

class coarse_unit {
 public:
  // Converts both components' terms and sets the slacks for the unit; the envelope's slots begin at
  // the table's slot first_slot (shifted_envelope).
  void prepare(const bound_terms& c0, const bound_terms& c1, const slot_window& window, const best_envelope& envelope,
               std::size_t first_slot = 0);
  // The single-precision grid; valid until the next prepare.
  const coarse_grid& grid() const { return grid_; }

 private:
  std::vector<float> position0_, share0_, cos0_, sin0_;
  std::vector<float> position1_, share1_, cos1_, sin1_;
  best_envelope envelope_;
  coarse_grid grid_{};
};
