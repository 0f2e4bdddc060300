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
  // fraction_terms_of each value: the terms of beta_0, beta_1 and gamma_0, which run over the same values.
  std::vector<double> fraction, sqrt_mix, one_minus;
  // fraction_terms_of gamma_1 = completed_gamma(value, crossed).
  std::vector<double> gamma1, sqrt_mix1, one_minus1;

  explicit sweep_axes(const sweep_settings& settings);

  weight_columns weights() const { return {fraction.data(), sqrt_mix.data(), one_minus.data(), value.size()}; }
  gamma_columns columns() const { return columns(0, static_cast<std::uint32_t>(value.size())); }
  // The columns of gamma indices [first, first + count).
  gamma_columns columns(std::uint32_t first, std::uint32_t count) const {
    return {fraction.data() + first,
            sqrt_mix.data() + first,
            one_minus.data() + first,
            gamma1.data() + first,
            sqrt_mix1.data() + first,
            one_minus1.data() + first,
            count};
  }
  // The gamma indices in a few chunks, in order, for pruning within a block.
  const std::vector<gamma_chunk>& chunks() const { return chunks_; }

 private:
  std::vector<gamma_chunk> chunks_;
};
