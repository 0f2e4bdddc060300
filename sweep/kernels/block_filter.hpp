#pragma once

// The per-block test of the fast sweep: which blocks (points sharing a_0, b_0, beta_0, beta_1 and
// so vp) can still hold a slot's winner. Vectorized with runtime dispatch; same answer on every target.

#include <cstddef>
#include <cstdint>

#include "sweep/grid.hpp"
#include "sweep/kernels/best_envelope.hpp"
#include "sweep/kernels/column_padding.hpp"

namespace vpscan {

// The bound test in single precision, with slacks that make it conservative: a block it prunes is
// pruned by the exact test too. Positions are slot positions: the exact position lies between
// lowest = (position0 - position_slack) + position1 and highest = (position0 + position_slack) +
// position1. Only a block whose lowest and highest have the same whole part x, inside the
// envelope's cover, is tested: its slot is then slot(x) (best_envelope.hpp).
struct coarse_grid {
  const float* position0;  // per row: (vp share - window lo) * scale + 0.5
  const float* share0;     // per row: bound share, less the bound slack
  const float* cos0;
  const float* sin0;
  const float* position1;  // per column: (P_1 - C_1) * scale
  const float* share1;
  const float* cos1;
  const float* sin1;
  float position1_min, position1_max;  // over the columns
  float position_slack;                // bounds the error of position0 + position1 against the exact position
  float low, high;  // blocks with lowest > low and highest < high lie inside the envelope's cover
  float offset;     // the envelope's segment of x: floor((x + offset) * inverse_width), at most last_segment
  float inverse_width;
  float first, width;  // segment n starts at x = first + n width
  float last_segment;
  const float* intercept;  // the envelope's lines, readable for as many entries as float lanes
  const float* slope;
};

// One unit's blocks: rows are component 0's weights, columns component 1's. The lower bound of s of
// block (r, j) is bound0[r] + bound1[j] - sqrt((cos0[r] + cos1[j])^2 + (sin0[r] + sin1[j])^2) / 3,
// and its vp is vp_finish(vp_share0[r], p1[j], c1[j]).
struct block_grid {
  const double* vp_share0;  // per row: vp_partial(P_0, C_0)
  const double* bound0;     // per row: component 0's share of the bound, 1/3 included
  const double* cos0;
  const double* sin0;
  const double* p1;  // per column: P_1
  const double* c1;  // per column: C_1
  const double* bound1;
  const double* cos1;
  const double* sin1;
  std::size_t columns;  // column arrays readable up to columns rounded up to a multiple of column_padding
  coarse_grid coarse;
  slot_window window;  // the slot rule; window.slots is the table's size
  // Rows per tile of the first test (tile_rows_for); every count from 1 gives the same survivors.
  std::size_t tile_rows = 8;
};

// Rows per tile for a unit of `rows` rows: 0.8 sqrt(rows), within [8, 32]. A tile of t rows saves
// the row tests of the groups it prunes but loses the spread of its rows' amplitudes, which grows
// as t / rows; the tile tests cost as 1 / t per row, so the work per row is least near
// t ~ sqrt(rows) (measured by instruction counts at 100, 400 and 1000 rows: 8, 16 to 24 and 24).
std::size_t tile_rows_for(std::size_t rows);

struct block_index {
  std::uint32_t row;
  std::uint32_t column;
};

struct filter_progress {
  std::size_t survivors;  // blocks written
  std::size_t next_row;   // the first row not yet tested
  std::size_t exact_tested;  // blocks that met the exact test against their own slot
};

// Tests the rows from row_begin on, in order, and stops after the first row with a surviving block
// (or at row_end), so that the caller can sweep the survivors before the next rows are tested
// against the slots' best. Writes each survivor in sweep order: its vp falls outside the table (or
// is NaN), or its lower bound of s is not above best_s[slot]. best_s has slots + 1 entries, the
// last a NaN sentinel; out has room for grid.columns entries.
filter_progress surviving_blocks(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                 best_s_view best_s, std::size_t slots, block_index* out);

// How many envelope segments the dispatched kernel can look up (its single-precision lane count, at
// most best_envelope::max_segments).
std::size_t envelope_segments();

// The same decision written plainly, one block at a time: the reference for the vector kernel.
filter_progress surviving_blocks_scalar(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                        best_s_view best_s, std::size_t slots, block_index* out);

}  // namespace vpscan
