// Compiled once per SIMD target by Highway's foreach_target; the best target runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sweep/kernels/component_columns.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include "sweep/kernels/component_columns.hpp"

// Margin. The lower bound of s is exact arithmetic on the computed P_i and products; the computed s
// differs from that by its own rounding: about twenty roundings of quantities at most
// |P_0| + |P_1| + 3 in size (T_i <= 4, each term of magnitude <= 2), each at most 2^-53 relative,
// plus the rounding of gamma, sqrt(gamma (1 - gamma)) and 1 - gamma (within a few ulps of 1):
// below 1e-14 (1 + |P_0| + |P_1|) in all. The bound's own arithmetic (a dozen operations on the same
// magnitudes) adds as much again. Each component subtracts bound_margin (1/2 + |P_i|), so the two
// together take 1e-12 (1 + |P_0| + |P_1|): fifty times the sum.

namespace vpscan {

HWY_BEFORE_NAMESPACE();
namespace component_columns_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "model/lane_arith-inl.h"
#include "model/moment_lanes-inl.h"

void fill_component_columns(double a, double b, bool flip_cos, bool moments_given, const weight_columns& w,
                            const component_columns& out) {
  const hn::ScalableTag<double> d;
  const auto k = [d](double x) { return hn::Set(d, x); };
  const coefficient_terms c = coefficient_terms_of(a, b);
  const bool has = has_correction(a, b);
  const moment_basis basis = moment_basis_of(a, b);
  const auto a2 = k(c.a2), ab2 = k(c.ab2), b2 = k(c.b2), a2_plus_b2 = k(c.a2 + c.b2);
  const auto half = k(0.5), cos_half = k(flip_cos ? -0.5 : 0.5), margin = k(bound_margin);
  for (std::size_t j = 0; j < w.count; j += hn::Lanes(d)) {
    const auto beta = hn::LoadU(d, w.beta + j);
    const auto p = mixing_products_of(a2, ab2, b2, beta, hn::LoadU(d, w.sqrt_mix + j), hn::LoadU(d, w.one_minus + j));
    const auto moment = moments_given ? hn::LoadU(d, out.P + j) : moment_from_basis(basis, beta, k);
    const auto corr = has ? correction_sum(p.a2_beta, p.b2_one_minus, a2_plus_b2, half) : hn::Zero(d);
    hn::StoreU(p.a2_beta, d, out.a2_beta + j);
    hn::StoreU(p.ab2_sqrt_beta, d, out.ab2_sqrt_beta + j);
    hn::StoreU(p.b2_one_minus, d, out.b2_one_minus + j);
    hn::StoreU(moment, d, out.P + j);
    hn::StoreU(corr, d, out.C + j);
    hn::StoreU(hn::Sub(hn::Sub(moment, hn::Mul(half, hn::Add(p.a2_beta, p.b2_one_minus))),
                       hn::Mul(margin, hn::Add(half, hn::Abs(moment)))),
               d, out.bound + j);
    hn::StoreU(hn::Mul(cos_half, hn::Sub(p.a2_beta, p.b2_one_minus)), d, out.cos_term + j);
    hn::StoreU(hn::Mul(half, p.ab2_sqrt_beta), d, out.sin_term + j);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace component_columns_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace component_columns_simd {
HWY_EXPORT(fill_component_columns);
}  // namespace component_columns_simd

void fill_component_columns(double a, double b, bool flip_cos, bool moments_given, const weight_columns& weights,
                            const component_columns& out) {
  // HWY_DYNAMIC_DISPATCH names the kernel as its HWY_EXPORT did, unqualified: with one target
  // compiled (-march=native) it reads HWY_NAMESPACE::fill_component_columns, found through this directive.
  using namespace component_columns_simd;
  HWY_DYNAMIC_DISPATCH(fill_component_columns)(a, b, flip_cos, moments_given, weights, out);
}

void fill_component_columns_scalar(double a, double b, bool flip_cos, bool moments_given, const weight_columns& w,
                                   const component_columns& out) {
  const coefficient_terms c = coefficient_terms_of(a, b);
  const bool has = has_correction(a, b);
  const moment_basis basis = moment_basis_of(a, b);
  for (std::size_t j = 0; j < w.count; ++j) {
    const mixing_parts p = mixing_parts_of(c, {w.beta[j], w.sqrt_mix[j], w.one_minus[j]});
    const double moment = moments_given ? out.P[j] : moment_at(basis, w.beta[j]);
    out.a2_beta[j] = p.a2_beta;
    out.ab2_sqrt_beta[j] = p.ab2_sqrt_beta;
    out.b2_one_minus[j] = p.b2_one_minus;
    out.P[j] = moment;
    out.C[j] = correction(has, c, p);
    out.bound[j] = (moment - 0.5 * (p.a2_beta + p.b2_one_minus)) - bound_margin * (0.5 + std::fabs(moment));
    out.cos_term[j] = (flip_cos ? -0.5 : 0.5) * (p.a2_beta - p.b2_one_minus);
    out.sin_term[j] = 0.5 * p.ab2_sqrt_beta;
  }
}
#endif  // HWY_ONCE

}  // namespace vpscan
