#pragma once

// The sweep's axes: every grid value, and the terms of every weight and mixing fraction as columns
// padded for vector loads.

#include <vector>

#include "driver/block_minimum.hpp"
#include "driver/component_columns.hpp"
#include "driver/grid.hpp"

// A run of consecutive gamma indices and the ends of its range of t, where gamma = (1 + cos t) / 2:
// cos t = 2 gamma - 1 and sin t = 2 sqrt(gamma (1 - gamma)) at the lowest t (largest gamma) and the
// highest t (smallest gamma).
struct gamma_chunk {
  std::uint32_t first, count;
  double cos_low, sin_low, cos_high, sin_high;
};

struct sweep_axes {
  std::vector<double> value;
  std::vector<double> beta, beta_sqrt_mix, beta_one_minus;
  std::vector<double> gamma0, sqrt_mix0, one_minus0, gamma1, sqrt_mix1, one_minus1;

  // The terms of the settings' grid: fraction_terms_of each value, and of gamma_1 by the pairing.
  explicit sweep_axes(const sweep_settings& settings);

  weight_columns weights() const { return {beta.data(), beta_sqrt_mix.data(), beta_one_minus.data(), value.size()}; }
  gamma_columns columns() const { return columns(0, static_cast<std::uint32_t>(value.size())); }
  // The columns of gamma indices [first, first + count).
  gamma_columns columns(std::uint32_t first, std::uint32_t count) const {
    return {gamma0.data() + first, sqrt_mix0.data() + first, one_minus0.data() + first, gamma1.data() + first,
            sqrt_mix1.data() + first, one_minus1.data() + first, count};
  }
  // The gamma indices in a few chunks, in order, for pruning within a block.
  const std::vector<gamma_chunk>& chunks() const { return chunks_; }

 private:
  std::vector<gamma_chunk> chunks_;
};
