/*
 * Prepares the columns of one unit, the pair (a_0, b_0): first each component's terms over the
 * axis values, then the shares that combine them. build must run before the getters, which hand
 * out pointers into this object's vectors; a later build overwrites what they point to.
 */
#include "driver/unit_terms.hpp"

#include "model/accurate_moment.hpp"

void component_terms::fill(double a, double b, const sweep_axes& axes, bool flip_cos, moment_mode mode) {
  const std::size_t n = axes.value.size();
  for (auto* column : {&a2_beta, &ab2_sqrt_beta, &b2_one_minus, &P, &C, &bound, &cos_term, &sin_term}) {
    column->resize(n + 16);
  }
  // Outside strict mode the moments are computed here one by one, and `given` tells the column
  // kernel that P already holds them.
  const bool given = mode != moment_mode::strict;
  if (given) {
    for (std::size_t j = 0; j < n; ++j) P[j] = component_moment(a, b, axes.value[j], mode);
  }
  fill_component_columns(a, b, flip_cos, given, axes.weights(),
                         {a2_beta.data(), ab2_sqrt_beta.data(), b2_one_minus.data(), P.data(), C.data(), bound.data(),
                          cos_term.data(), sin_term.data()});
}

void unit_terms::build(double a_0, double b_0, const sweep_settings& settings, const sweep_axes& axes) {
  const std::size_t n = axes.value.size();
  c0_.fill(a_0, b_0, axes, false, settings.moment);
  // Component 1 completes a_0 and b_0 in their own places, or swapped when crossed: its a then
  // comes from b_0 and its b from a_0.
  c1_.fill(completed_coefficient(settings.crossed ? b_0 : a_0), completed_coefficient(settings.crossed ? a_0 : b_0),
           axes, settings.crossed, settings.moment);
  vp_share0_.resize(n), bound_share0_.resize(n), vp_share1_.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    vp_share0_[j] = vp_partial(c0_.P[j], c0_.C[j]);
    // The constant one_third enters through component 0 alone; bound_terms1 passes component 1's
    // bound without it, so adding the two counts it once.
    bound_share0_[j] = c0_.bound[j] + one_third;
    vp_share1_[j] = c1_.P[j] - c1_.C[j];
  }
}

bound_terms unit_terms::bound_terms0() const {
  return {vp_share0_.data(),   bound_share0_.data(), c0_.cos_term.data(),
          c0_.sin_term.data(), c0_.P.data(),         vp_share0_.size()};
}

bound_terms unit_terms::bound_terms1() const {
  return {vp_share1_.data(),   c1_.bound.data(), c1_.cos_term.data(),
          c1_.sin_term.data(), c1_.P.data(),     vp_share1_.size()};
}

block_grid unit_terms::grid(const coarse_grid& coarse) const {
  return {vp_share0_.data(), bound_share0_.data(), c0_.cos_term.data(), c0_.sin_term.data(), c1_.P.data(), c1_.C.data(),
          c1_.bound.data(),  c1_.cos_term.data(),  c1_.sin_term.data(), vp_share0_.size(),   coarse};
}
