#pragma once

// The per-block test of the fast sweep: which blocks (points sharing a_0, b_0, beta_0, beta_1 and
// so vp) can still hold a slot's winner. Vectorized with runtime dispatch; same answer on every target.

#include <cstddef>
#include <cstdint>

#include "driver/best_envelope.hpp"

// The bound test in single precision, with slacks that make it conservative: a block it prunes is
// pruned by the exact test too. Positions are slot positions; the envelope is evaluated at the whole
// part of position - position_slack, which is at most the exact slot and at least one below it.
struct coarse_row {
  float position0;       // component 0's share of the slot position, vp_share * (slots - 1) + 0.5
  float share0;          // bound_share, less the bound slack
  float cos0, sin0;
  const float* position1;  // component 1's share of the slot position, (P_1 - C_1) * (slots - 1)
  const float* share1;
  const float* cos1;
  const float* sin1;
  float position_slack;  // bounds the error of position0 + position1[j] against the exact position
  float low, high;       // positions strictly inside (low, high) lie inside the envelope's cover
  float index_scale;     // the envelope's segment of x: trunc((x + 1) * index_scale), at most last_segment
  float last_segment;
  const float* intercept;  // the envelope's lines, readable for as many entries as float lanes
  const float* slope;
};

// One row of blocks: component 0 fixed, component 1 over its weights j = 0 .. count - 1. The lower
// bound of s of block j is bound_share + bound1[j] - sqrt((cos0 + cos1[j])^2 + (sin0 + sin1[j])^2) / 3.
struct block_row {
  double vp_share;     // component 0's share of vp, vp_partial(P_0, C_0)
  double bound_share;  // component 0's share of the bound, 1/3 included
  double cos0, sin0;   // component 0's cosine and sine amplitudes of T_0
  const double* p1;    // P_1 per j
  const double* c1;    // C_1 per j
  const double* bound1;
  const double* cos1;
  const double* sin1;
  std::size_t count;
  coarse_row coarse;  // single-precision bound test against the envelope of best_s, the first filter
};

// Writes, ascending, each j whose block survives: its vp falls outside the table (or is NaN), or
// its lower bound of s is not above best_s[slot]. best_s has slots + 1 entries, the last a NaN
// sentinel; the five arrays of the row are readable up to count rounded up to a multiple of 16.
// Returns how many were written (at most count).
std::size_t surviving_blocks(const block_row& row, const double* best_s, std::size_t slots, std::uint32_t* out);

// How many envelope segments the dispatched kernel can look up (its single-precision lane count, at
// most best_envelope::max_segments).
std::size_t envelope_segments();

// The same decision written plainly, one block at a time: the reference for the vector kernel.
std::size_t surviving_blocks_scalar(const block_row& row, const double* best_s, std::size_t slots,
                                    std::uint32_t* out);
