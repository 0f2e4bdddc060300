/*
 * Computes the per-weight columns of both components for one fixed coefficient pair and hands them
 * out as raw pointers. build fills component 0 over beta_0 and component 1 over beta_1, then
 * derives the shares. The bound_terms and grid methods copy no columns, so build must run first,
 * and a later build overwrites or moves what they point to.
 */
#include "sweep/unit_terms.hpp"

#include "model/accurate_moment.hpp"
#include "sweep/kernels/column_padding.hpp"

namespace vpscan {

void component_terms::fill(double a, double b, const weight_columns& weights, bool flip_cos, moment_mode mode) {
  const std::size_t n = weights.count;
  for (auto* column : {&a2_beta, &ab2_sqrt_beta, &b2_one_minus, &P, &C, &bound, &cos_term, &sin_term}) {
    column->resize(n + column_padding);
  }
  const bool given = mode != moment_mode::strict;
  if (given) {
    // The accurate moment's (a, b) part once per unit; accurate_moment_at gives each weight the bits
    // of accurate_component_moment.
    const accurate_basis basis = accurate_basis_of(a, b);
    for (std::size_t j = 0; j < n; ++j) P[j] = accurate_moment_at(basis, weights.beta[j]);
  }
  fill_component_columns(a, b, flip_cos, given, weights,
                         {a2_beta.data(), ab2_sqrt_beta.data(), b2_one_minus.data(), P.data(), C.data(), bound.data(),
                          cos_term.data(), sin_term.data()});
}

void unit_terms::build(double a_0, double b_0, const sweep_settings& settings, const sweep_axes& axes) {
  const std::size_t rows = axes.beta_0.count, columns = axes.beta_1.count;
  c0_.fill(a_0, b_0, axes.beta_0.weights(), false, settings.moment);
  // Crossing swaps the pair: component 1 then takes its a from b_0 and its b from a_0, each
  // through completed_coefficient.
  c1_.fill(completed_coefficient(settings.crossed ? b_0 : a_0), completed_coefficient(settings.crossed ? a_0 : b_0),
           axes.beta_1.weights(), settings.crossed, settings.moment);
  vp_share0_.resize(rows), bound_share0_.resize(rows), vp_share1_.resize(columns);
  for (std::size_t r = 0; r < rows; ++r) {
    vp_share0_[r] = vp_partial(c0_.P[r], c0_.C[r]);
    // one_third enters through the row share only; bound_terms1 hands out c1_.bound without it.
    bound_share0_[r] = c0_.bound[r] + one_third;
  }
  // bound_terms1 uses this rounded difference, while vp and grid take P and C separately.
  for (std::size_t j = 0; j < columns; ++j) vp_share1_[j] = c1_.P[j] - c1_.C[j];
}

bound_terms unit_terms::bound_terms0() const {
  // The count comes from vp_share0_, which has exactly one entry per row; c0_'s columns are longer
  // by column_padding.
  return {vp_share0_.data(),   bound_share0_.data(), c0_.cos_term.data(),
          c0_.sin_term.data(), c0_.P.data(),         vp_share0_.size()};
}

bound_terms unit_terms::bound_terms1() const {
  return {vp_share1_.data(),   c1_.bound.data(), c1_.cos_term.data(),
          c1_.sin_term.data(), c1_.P.data(),     vp_share1_.size()};
}

block_grid unit_terms::grid(const coarse_grid& coarse, const slot_window& window) const {
  return {vp_share0_.data(), bound_share0_.data(), c0_.cos_term.data(), c0_.sin_term.data(), c1_.P.data(), c1_.C.data(),
          c1_.bound.data(),  c1_.cos_term.data(),  c1_.sin_term.data(), vp_share1_.size(),   coarse,       window,
          tile_rows_for(vp_share0_.size())};
}

}  // namespace vpscan
