#pragma once

// One component's terms for fixed coefficients a, b at every weight of the sweep, as columns: the
// mixing products, moment and correction exactly as a record computes them, and the shares of the
// fast sweep's lower bound of s. Vectorized with runtime dispatch; the same bits on every target.

#include <cstddef>

#include "model/figures.hpp"
#include "sweep/kernels/column_padding.hpp"

namespace vpscan {

// The terms of every weight beta_j: beta, sqrt(beta (1 - beta)), 1 - beta.
struct weight_columns {
  const double* beta;
  const double* sqrt_mix;
  const double* one_minus;
  std::size_t count;  // arrays readable up to count rounded up to a multiple of column_padding
};

// Output columns, each with room for count rounded up to a multiple of column_padding.
struct component_columns {
  double* a2_beta;
  double* ab2_sqrt_beta;
  double* b2_one_minus;
  double* P;         // read instead of written when the moments are given
  double* C;         // 0 where the component has no correction
  double* bound;     // P - (A + B) / 2 - margin: the share of the bound without the amplitudes
  double* cos_term;  // (A - B) / 2, negated when flip_cos
  double* sin_term;  // E / 2
};

// Margin of the bound per unit of |P| + 1/2, far above the rounding of s (see component_columns.cpp).
inline constexpr double bound_margin = 1e-12;

// Fills the columns of component (a, b). With moments_given the moments are read from out.P (for
// moment modes other than the strict one), else computed from moment_basis_of(a, b).
void fill_component_columns(double a, double b, bool flip_cos, bool moments_given, const weight_columns& weights,
                            const component_columns& out);

// The same written plainly, one weight at a time: the reference for the vector kernel.
void fill_component_columns_scalar(double a, double b, bool flip_cos, bool moments_given, const weight_columns& weights,
                                   const component_columns& out);

}  // namespace vpscan
