#pragma once

// The sweep's axes: every grid value, and the terms of every weight and mixing fraction as columns
// padded for vector loads.

#include <vector>

#include "driver/block_minimum.hpp"
#include "driver/component_columns.hpp"
#include "driver/grid.hpp"

struct sweep_axes {
  std::vector<double> value;
  std::vector<double> beta, beta_sqrt_mix, beta_one_minus;
  std::vector<double> gamma0, sqrt_mix0, one_minus0, gamma1, sqrt_mix1, one_minus1;

  // The terms of the settings' grid: fraction_terms_of each value, and of gamma_1 by the pairing.
  explicit sweep_axes(const sweep_settings& settings);

  weight_columns weights() const { return {beta.data(), beta_sqrt_mix.data(), beta_one_minus.data(), value.size()}; }
  gamma_columns columns() const {
    return {gamma0.data(),    sqrt_mix0.data(),  one_minus0.data(), gamma1.data(),
            sqrt_mix1.data(), one_minus1.data(), value.size()};
  }
};
