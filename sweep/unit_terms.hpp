#pragma once

// The terms of one unit of the fast sweep, (a_0, b_0) fixed: both components at every weight, and
// the block grid the filter reads.

#include <cstddef>
#include <vector>

#include "sweep/kernels/block_filter.hpp"
#include "sweep/kernels/coarse_grid.hpp"
#include "sweep/sweep_axes.hpp"

namespace vpscan {

// One component's terms for fixed coefficients, per weight index j (beta_0's for component 0, beta_1's
// for component 1).
struct component_terms {
  std::vector<double> a2_beta, ab2_sqrt_beta, b2_one_minus, P, C, bound, cos_term, sin_term;

  // Fills every column for coefficients (a, b) at the weights; flip_cos for component 1 of the crossed pairing.
  void fill(double a, double b, const weight_columns& weights, bool flip_cos, moment_mode mode);
  mixing_parts parts(std::size_t j) const { return {a2_beta[j], ab2_sqrt_beta[j], b2_one_minus[j]}; }
};

class unit_terms {
 public:
  // Computes both components of the unit (a_0, b_0), component 1 completed by the settings' pairing.
  void build(double a_0, double b_0, const sweep_settings& settings, const sweep_axes& axes);

  const component_terms& component0() const { return c0_; }
  const component_terms& component1() const { return c1_; }
  // vp of block (i2, i3), the record's bits.
  double vp(std::size_t i2, std::size_t i3) const { return vp_finish(vp_share0_[i2], c1_.P[i3], c1_.C[i3]); }

  bound_terms bound_terms0() const;
  bound_terms bound_terms1() const;
  // The block grid over these terms, with its single-precision part and the table's slot rule.
  block_grid grid(const coarse_grid& coarse, const slot_window& window) const;

 private:
  component_terms c0_, c1_;
  std::vector<double> vp_share0_, bound_share0_, vp_share1_;
};

}  // namespace vpscan
