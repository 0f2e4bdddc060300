#pragma once

// Single-precision copies of one unit's bound terms for the block filter's first test, with the
// slacks that keep that test conservative. The row arrays are readable column_padding entries past
// the last row.

#include <cstddef>
#include <vector>

#include "sweep/kernels/best_envelope.hpp"
#include "sweep/kernels/block_filter.hpp"

namespace vpscan {

// The per-weight terms of one component, as the fast sweep holds them in double.
struct bound_terms {
  const double* vp_share;  // component 0: vp_partial(P_0, C_0); component 1: P_1 - C_1
  const double* share;     // share of the bound (component 0: with 1/3)
  const double* cos_term;
  const double* sin_term;
  const double* P;  // the moments, whose size bounds the rounding of every other term
  std::size_t count;
};

// The first test's terms of a tile of consecutive rows, for a test of the tile's blocks of one
// column group at once (block_filter.cpp): lowest0 and highest0 bound every row's position0 less and
// plus the slack, share0 is at most every row's share0 less the distance of its amplitudes from the
// tile's (cos0, sin0) divided by 3.
struct coarse_tile {
  float lowest0, highest0;
  float share0;
  float cos0, sin0;
};

// The float nearest to x that is not above it (x itself when it is NaN).
float float_at_most(double x);

// The tile of rows [begin, end) of the grid (begin < end).
coarse_tile tile_of(const coarse_grid& grid, std::size_t begin, std::size_t end);

// What tile_of reads of a tile's rows: the least and largest position0, the least share0, the
// largest |share0|, the least and largest cos0 and sin0, and whether any of them is NaN.
struct tile_rows_range {
  float low, high, share, magnitude, cos_low, cos_high, sin_low, sin_high;
  bool nan;
};
// The tile of rows whose range that is (tile_of is tile_from of its rows' range).
coarse_tile tile_from(const coarse_grid& grid, const tile_rows_range& rows);

class coarse_unit {
 public:
  // Converts both components' terms and sets the slacks for the unit, whose slot positions follow
  // the window's rule.
  void prepare(const bound_terms& c0, const bound_terms& c1, const slot_window& window);
  // The whole parts of the lowest and highest positions of the unit's blocks, for the envelope's
  // range (valid after prepare; first > last when some position is not finite).
  long first_position() const { return first_position_; }
  long last_position() const { return last_position_; }
  // Sets the envelope the first test uses; the grid is valid from then until the next prepare.
  void use(const best_envelope& envelope);
  // The single-precision grid; valid until the next prepare.
  const coarse_grid& grid() const { return grid_; }

 private:
  std::vector<float> position0_, share0_, cos0_, sin0_;
  std::vector<float> position1_, share1_, cos1_, sin1_;
  best_envelope envelope_;
  coarse_grid grid_{};
  const double* share0_source_ = nullptr;  // the rows' shares: share0_rows_ of them
  std::size_t share0_rows_ = 0;
  double position_slack_ = 0.0, m_moments_ = 0.0;
  long first_position_ = 0, last_position_ = -1;
};

}  // namespace vpscan
