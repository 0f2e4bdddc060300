#pragma once

// The sweep's axes: every grid value, and the terms of every weight and mixing fraction as columns
// padded for vector loads.

#include <cstdint>
#include <vector>

#include "sweep/grid.hpp"
#include "sweep/kernels/block_minimum.hpp"
#include "sweep/kernels/column_padding.hpp"
#include "sweep/kernels/component_columns.hpp"

namespace vpscan {

// A run of consecutive gamma indices and the ends of its range of t, where gamma = (1 + cos t) / 2:
// cos t = 2 gamma - 1 and sin t = 2 sqrt(gamma (1 - gamma)) at the lowest t (largest gamma) and the
// highest t (smallest gamma).
struct gamma_chunk {
  std::uint32_t first, count;
  double cos_low, sin_low, cos_high, sin_high;
};

// The terms of one axis of fractions in [0, 1] (a weight or a mixing fraction): fraction_terms_of
// each value, as columns with column_padding entries of padding.
struct fraction_column {
  std::vector<double> value, sqrt_mix, one_minus;
  std::size_t count = 0;

  void fill(const std::vector<double>& values);
  weight_columns weights() const { return {value.data(), sqrt_mix.data(), one_minus.data(), count}; }
};

struct sweep_axes {
  std::vector<double> a_0, b_0;  // the coefficient axes' values
  fraction_column beta_0, beta_1, gamma_0;
  fraction_column gamma_1;  // completed_gamma of each gamma_0 by the pairing

  explicit sweep_axes(const sweep_settings& settings);

  gamma_columns columns() const { return columns(0, static_cast<std::uint32_t>(gamma_0.count)); }
  // The columns of gamma indices [first, first + count).
  gamma_columns columns(std::uint32_t first, std::uint32_t count) const {
    return {gamma_0.value.data() + first,
            gamma_0.sqrt_mix.data() + first,
            gamma_0.one_minus.data() + first,
            gamma_1.value.data() + first,
            gamma_1.sqrt_mix.data() + first,
            gamma_1.one_minus.data() + first,
            count};
  }
  // The gamma indices in a few chunks, in order, for pruning within a block.
  const std::vector<gamma_chunk>& chunks() const { return chunks_; }

 private:
  std::vector<gamma_chunk> chunks_;
};

// The values of one axis, axis_value of each index in order.
std::vector<double> axis_values(const axis_range& axis);

}  // namespace vpscan
