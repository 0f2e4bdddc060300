// Compiled once per SIMD target by Highway's foreach_target; the best target runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sweep/kernels/block_minimum.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include "sweep/kernels/block_minimum.hpp"

namespace vpscan {

HWY_BEFORE_NAMESPACE();
namespace block_minimum_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "model/lane_arith-inl.h"

// Each lane forms T_0, T_1 and s with the model's own templates on IEEE vector operations, so its
// s has the scalar bits. Each lane keeps its smallest s and the first index reaching it (strictly
// smaller replaces); the block's answer is the smallest of those, at the smallest index among equals.
block_point block_minimum(const mixing_parts& parts0, double p0, const mixing_parts& parts1, double p1,
                          const gamma_columns& g) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto a0 = hn::Set(d, parts0.a2_beta), e0 = hn::Set(d, parts0.ab2_sqrt_beta),
             b0 = hn::Set(d, parts0.b2_one_minus);
  const auto a1 = hn::Set(d, parts1.a2_beta), e1 = hn::Set(d, parts1.ab2_sqrt_beta),
             b1 = hn::Set(d, parts1.b2_one_minus);
  const auto vp0 = hn::Set(d, p0), vp1 = hn::Set(d, p1);
  const auto zero = hn::Zero(d), third = hn::Set(d, one_third);
  const auto step = hn::Set(d, static_cast<double>(lanes));
  auto lowest = hn::Set(d, HUGE_VAL);
  auto lowest_at = hn::Set(d, -1.0);
  auto at = hn::Iota(d, 0.0);
  for (std::size_t i = 0; i < g.count; i += lanes) {
    const auto t0 = mixing_sum(a0, e0, b0, hn::LoadU(d, g.gamma0 + i), hn::LoadU(d, g.sqrt_mix0 + i),
                               hn::LoadU(d, g.one_minus0 + i));
    const auto t1 = mixing_sum(a1, e1, b1, hn::LoadU(d, g.gamma1 + i), hn::LoadU(d, g.sqrt_mix1 + i),
                               hn::LoadU(d, g.one_minus1 + i));
    const auto s = s_sum(vp0, t0, vp1, t1, zero, third);
    const auto takes = hn::And(hn::FirstN(d, g.count - i), hn::Or(hn::Lt(s, lowest), hn::Lt(lowest_at, zero)));
    lowest = hn::IfThenElse(takes, s, lowest);
    lowest_at = hn::IfThenElse(takes, at, lowest_at);
    at = hn::Add(at, step);
  }
  HWY_ALIGN double s_lane[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double at_lane[HWY_MAX_BYTES / sizeof(double)];
  hn::Store(lowest, d, s_lane);
  hn::Store(lowest_at, d, at_lane);
  std::size_t pick = 0;
  for (std::size_t lane = 1; lane < lanes; ++lane) {
    if (at_lane[lane] < 0.0) continue;
    if (s_lane[lane] < s_lane[pick] || (s_lane[lane] == s_lane[pick] && at_lane[lane] < at_lane[pick])) pick = lane;
  }
  return {s_lane[pick], static_cast<std::uint32_t>(at_lane[pick])};
}

}  // namespace HWY_NAMESPACE
}  // namespace block_minimum_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace block_minimum_simd {
HWY_EXPORT(block_minimum);
}  // namespace block_minimum_simd

block_point block_minimum(const mixing_parts& parts0, double p0, const mixing_parts& parts1, double p1,
                          const gamma_columns& gammas) {
  // HWY_DYNAMIC_DISPATCH names the kernel as its HWY_EXPORT did, unqualified: with one target
  // compiled (-march=native) it reads HWY_NAMESPACE::block_minimum, found through this directive.
  using namespace block_minimum_simd;
  return HWY_DYNAMIC_DISPATCH(block_minimum)(parts0, p0, parts1, p1, gammas);
}

block_point block_minimum_scalar(const mixing_parts& parts0, double p0, const mixing_parts& parts1, double p1,
                                 const gamma_columns& g) {
  block_point best{0.0, 0};
  for (std::uint32_t i = 0; i < g.count; ++i) {
    const double t0 = mixing_term(parts0, {g.gamma0[i], g.sqrt_mix0[i], g.one_minus0[i]});
    const double t1 = mixing_term(parts1, {g.gamma1[i], g.sqrt_mix1[i], g.one_minus1[i]});
    const double s = figure_s(p0, t0, p1, t1);
    if (i == 0 || s < best.s) best = {s, i};
  }
  return best;
}
#endif  // HWY_ONCE

}  // namespace vpscan
