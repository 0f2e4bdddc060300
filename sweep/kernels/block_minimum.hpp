#pragma once

// The smallest s of one block: the points that share a_0, b_0, beta_0 and beta_1 and differ in
// gamma_0. Vectorized with runtime dispatch; the same answer on every target.

#include <cstddef>
#include <cstdint>

#include "model/figures.hpp"
#include "sweep/kernels/column_padding.hpp"

namespace vpscan {

// The terms of every mixing fraction of the sweep, for both components, as arrays.
struct gamma_columns {
  const double* gamma0;
  const double* sqrt_mix0;
  const double* one_minus0;
  const double* gamma1;
  const double* sqrt_mix1;
  const double* one_minus1;
  std::size_t count;  // at least 1; arrays readable up to count rounded up to a multiple of column_padding
};

struct block_point {
  double s;
  std::uint32_t index;  // the first gamma index with that s
};

// The smallest s over the block's gammas, each s computed as a record computes it, and the first
// gamma index that reaches it (an s equal to it, -0 and +0 alike, found later does not count).
block_point block_minimum(const mixing_parts& parts0, double p0, const mixing_parts& parts1, double p1,
                          const gamma_columns& gammas);

// The same written plainly, one point at a time: the reference for the vector kernel.
block_point block_minimum_scalar(const mixing_parts& parts0, double p0, const mixing_parts& parts1, double p1,
                                 const gamma_columns& gammas);

}  // namespace vpscan
