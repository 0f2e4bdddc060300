// Compiled once per SIMD target by Highway's foreach_target; the best target runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sweep/kernels/coarse_grid.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sweep/kernels/coarse_grid.hpp"
#include "sweep/kernels/column_padding.hpp"

// Error budget. Positions are in slot units, (vp - lo) * scale + 0.5 for the window's lo and scale
// (slots - 1) / (hi - lo); lo is folded into component 0's row, so |lo| joins the magnitude m_vp.
// Each single-precision value is a double rounded once (relative error 2^-24, about 6e-8), and the
// first test adds a handful of single-precision operations, each again at most 2^-24 relative to the
// magnitudes involved. So the coarse positions lowest and highest differ from the exact slot
// position less the slack, and plus it, by less than 3e-7 (1 + |position0| + |position1| + slack),
// plus the double rounding of the exact position itself (1e-16 of |vp_share| + |P_1| + |C_1|, times
// the scale); and the coarse bound test's sides differ from the exact ones by less than 3e-7 times
// the sum of the magnitudes of the shares, amplitudes and envelope terms. The slacks take 1e-6 of
// bounds on the same sums (for the positions, the unit's own largest |position0| and |position1|,
// so that a fine table keeps its slack small): more than three times the error, so lowest <= exact
// position <= highest, and a block the coarse test prunes has an exact lower bound above the
// envelope, which is not below its slot's best. A tile test (block_filter.cpp) has the same
// operations on the same magnitudes, its share rounded down and one more line evaluation.

#ifndef VPSCAN_COARSE_GRID_TERMS
#define VPSCAN_COARSE_GRID_TERMS
namespace vpscan {
// What converting one component's terms found: the least and largest position (meaningless when
// nan), the largest |P|, and whether some position is NaN.
struct converted_terms {
  double low, high, largest_moment;
  bool nan;
};
}  // namespace vpscan
#endif

namespace vpscan {

HWY_BEFORE_NAMESPACE();
namespace coarse_grid_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One component's positions and float copies. Rows (component 0) take the position
// (vp_share - lo) * scale + 0.5, columns vp_share * scale, each lane by the scalar operations in the
// same order, so with the same bits; the float copies are the doubles rounded to nearest, as a cast
// rounds them, the positions first held inside the float range. The least, largest and largest |P|
// are exact whatever the order (a NaN position, which no order handles alike, is reported instead).
// `share` is null for rows, whose float share is set later (coarse_unit::use).
template <bool row>
converted_terms convert_terms(const bound_terms& t, double lo, double scale, float* position, float* share, float* cos,
                              float* sin) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<float, decltype(d)> f;
  const std::size_t lanes = hn::Lanes(d);
  constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
  const auto v_lo = hn::Set(d, lo), v_scale = hn::Set(d, scale), v_half = hn::Set(d, 0.5);
  const auto v_largest = hn::Set(d, largest), v_least = hn::Set(d, -largest);
  auto low = hn::Set(d, HUGE_VAL), high = hn::Set(d, -HUGE_VAL), moment = hn::Zero(d);
  auto nan = hn::FirstN(d, 0);
  std::size_t j = 0;
  for (; j + lanes <= t.count; j += lanes) {
    const auto v = hn::LoadU(d, t.vp_share + j);
    const auto p = row ? hn::Add(hn::Mul(hn::Sub(v, v_lo), v_scale), v_half) : hn::Mul(v, v_scale);
    moment = hn::Max(moment, hn::Abs(hn::LoadU(d, t.P + j)));
    low = hn::Min(low, p), high = hn::Max(high, p);
    nan = hn::Or(nan, hn::Ne(p, p));
    hn::StoreU(hn::DemoteTo(f, hn::Min(hn::Max(p, v_least), v_largest)), f, position + j);
    if (!row) hn::StoreU(hn::DemoteTo(f, hn::LoadU(d, t.share + j)), f, share + j);
    hn::StoreU(hn::DemoteTo(f, hn::LoadU(d, t.cos_term + j)), f, cos + j);
    hn::StoreU(hn::DemoteTo(f, hn::LoadU(d, t.sin_term + j)), f, sin + j);
  }
  converted_terms out{hn::GetLane(hn::MinOfLanes(d, low)), hn::GetLane(hn::MaxOfLanes(d, high)),
                      hn::GetLane(hn::MaxOfLanes(d, moment)), !hn::AllFalse(d, nan)};
  for (; j < t.count; ++j) {
    const double p = row ? (t.vp_share[j] - lo) * scale + 0.5 : t.vp_share[j] * scale;
    out.largest_moment = std::max(out.largest_moment, std::fabs(t.P[j]));
    out.low = std::min(out.low, p), out.high = std::max(out.high, p);
    out.nan |= p != p;
    position[j] = static_cast<float>(p > largest ? largest : p < -largest ? -largest : p);
    if (!row) share[j] = static_cast<float>(t.share[j]);
    cos[j] = static_cast<float>(t.cos_term[j]);
    sin[j] = static_cast<float>(t.sin_term[j]);
  }
  return out;
}

converted_terms convert_rows(const bound_terms& t, double lo, double scale, float* position, float* cos, float* sin) {
  return convert_terms<true>(t, lo, scale, position, nullptr, cos, sin);
}

converted_terms convert_columns(const bound_terms& t, double scale, float* position, float* share, float* cos,
                                float* sin) {
  return convert_terms<false>(t, 0.0, scale, position, share, cos, sin);
}

}  // namespace HWY_NAMESPACE
}  // namespace coarse_grid_simd
HWY_AFTER_NAMESPACE();

}  // namespace vpscan

#if HWY_ONCE

namespace vpscan {

namespace coarse_grid_simd {
HWY_EXPORT(convert_rows);
HWY_EXPORT(convert_columns);
}  // namespace coarse_grid_simd

namespace {

// The float nearest to x that is not below it.
float float_at_least(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) < x ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}


// x as a float, held inside the float range: a position beyond it (a huge scale) leaves the coarse
// test unusable anyway (its slack is then far above 1/4), and the cast must stay defined.
float position_float(double x) {
  constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
  return static_cast<float>(x > largest ? largest : x < -largest ? -largest : x);
}

}  // namespace

// (The step down is nextafter(f, -infinity) on the bits: f is above x, so not NaN or -infinity; a
// positive f, +infinity included, loses one unit of its bits, a negative one gains one, and a zero
// becomes the negative float of least magnitude. It runs for every tile of the filter.)
float float_at_most(double x) {
  const float f = static_cast<float>(x);
  if (!(static_cast<double>(f) > x)) return f;
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return std::bit_cast<float>(f > 0.0f ? bits - 1 : f < 0.0f ? bits + 1 : 0x80000001u);
}

void coarse_unit::prepare(const bound_terms& c0, const bound_terms& c1, const slot_window& window) {
  const std::size_t rows = c0.count, columns = c1.count;
  const double scale = window.scale;
  for (auto* v : {&position0_, &share0_, &cos0_, &sin0_}) v->assign(rows + column_padding, 0.0f);
  for (auto* v : {&position1_, &share1_, &cos1_, &sin1_}) v->assign(columns + column_padding, 0.0f);

  // Magnitudes: for coefficients and weights in [0, 1], A = a^2 beta, B = b^2 (1 - beta) and
  // E = 2 a b sqrt(beta (1 - beta)) are at most 1, so |C| <= 1, the cosine and sine amplitudes are at
  // most 1 and a bound share is within |P| + 2; only the moments can be large. The positions are
  // bounded by their own largest magnitudes m_position0 and m_position1.
  // HWY_DYNAMIC_DISPATCH names the kernels as their HWY_EXPORT did, unqualified (see block_filter.cpp).
  using namespace coarse_grid_simd;
  const converted_terms r = HWY_DYNAMIC_DISPATCH(convert_rows)(c0, window.lo, scale, position0_.data(), cos0_.data(),
                                                               sin0_.data());
  const converted_terms k = HWY_DYNAMIC_DISPATCH(convert_columns)(c1, scale, position1_.data(), share1_.data(),
                                                                  cos1_.data(), sin1_.data());
  const double m_moment0 = r.largest_moment, m_moment1 = k.largest_moment;
  const double low0 = r.low, high0 = r.high, low1 = k.low, high1 = k.high;
  const bool nan = r.nan || k.nan;
  const double m_position0 = nan ? HUGE_VAL : std::max(std::fabs(low0), std::fabs(high0));
  const double m_position1 = nan ? HUGE_VAL : std::max(std::fabs(low1), std::fabs(high1));
  // The window's lo joins component 0's share: |vp_share0 - lo| + |P_1 - C_1| <= m_vp.
  const double m_vp = m_moment0 + m_moment1 + 2.0 + std::fabs(window.lo);
  position_slack_ = 1e-6 * (2.0 + 2.0 * (m_position0 + m_position1)) + 1e-15 * scale * m_vp;
  m_moments_ = m_moment0 + m_moment1;
  share0_source_ = c0.share;
  share0_rows_ = rows;
  const bool bounded = std::isfinite(position_slack_);
  const double reach = 1e9;
  first_position_ = bounded ? static_cast<long>(std::floor(std::clamp(low0 + low1 - 1.0, -reach, reach))) : 0;
  last_position_ = bounded ? static_cast<long>(std::floor(std::clamp(high0 + high1 + 1.0, -reach, reach))) : -1;
  // A position that is not finite leaves a row uncovered, so its blocks are checked one by one.
  // Rounding to float is monotone, so these are the least and largest position1.
  const bool finite = std::isfinite(m_position1);
  grid_.position1_min = finite ? position_float(low1) : -std::numeric_limits<float>::infinity();
  grid_.position1_max = finite ? position_float(high1) : std::numeric_limits<float>::infinity();
}

void coarse_unit::use(const best_envelope& envelope) {
  // The entry's magnitude: the envelope's lines over their cover.
  const double bound_slack = 1e-6 * (9.0 + m_moments_ + envelope.magnitude);
  // Only the rows have a share; the padding after them keeps the zeros prepare gave it.
  for (std::size_t r = 0; r < share0_rows_; ++r) share0_[r] = static_cast<float>(share0_source_[r] - bound_slack);

  envelope_ = envelope;
  const float position1_min = grid_.position1_min, position1_max = grid_.position1_max;
  grid_ = coarse_grid{};
  grid_.position0 = position0_.data(), grid_.share0 = share0_.data(), grid_.cos0 = cos0_.data(),
  grid_.sin0 = sin0_.data();
  grid_.position1 = position1_.data(), grid_.share1 = share1_.data(), grid_.cos1 = cos1_.data(),
  grid_.sin1 = sin1_.data();
  grid_.position1_min = position1_min;
  grid_.position1_max = position1_max;
  grid_.position_slack = float_at_least(position_slack_);
  // highest - lowest stays below 1, so a block's lowest and highest share a whole part or are in
  // neighbouring ones; the test needs them equal.
  const bool usable = envelope.segments > 0 && position_slack_ < 0.25 && std::isfinite(bound_slack);
  grid_.low = usable ? static_cast<float>(envelope.first) : std::numeric_limits<float>::infinity();
  grid_.high = usable ? static_cast<float>(envelope.last + 1.0) : -std::numeric_limits<float>::infinity();
  grid_.offset = static_cast<float>(0.5 - envelope.first);
  grid_.inverse_width = static_cast<float>(1.0 / envelope.width);
  grid_.first = static_cast<float>(envelope.first);
  grid_.width = static_cast<float>(envelope.width);
  grid_.last_segment = usable ? static_cast<float>(envelope.segments - 1) : 0.0f;
  grid_.intercept = envelope_.intercept;
  grid_.slope = envelope_.slope;
}

// The tile's share0 is worked out in double from the rows' floats and rounded down: the rows'
// amplitude vectors v0[r] = (cos0, sin0) lie in their bounding box, so none is farther from its
// centre v0 than half its diagonal; with a relative margin of 1e-9 and an absolute one of 1e-15 of
// the magnitudes, above the double rounding of those few operations, share0 stays below
// min share0[r] - |v0[r] - v0| / 3. With it, |v0[r] + v1| <= |v0 + v1| + |v0[r] - v0| (the triangle
// inequality) makes the tile's bound at most every row's. lowest0 and highest0 are the float
// operations of the row test on the smallest and largest position0, and rounding is monotone.
coarse_tile tile_of(const coarse_grid& grid, std::size_t begin, std::size_t end) {
  tile_rows_range t{grid.position0[begin], grid.position0[begin], grid.share0[begin], 0.0f,
                    grid.cos0[begin],      grid.cos0[begin],      grid.sin0[begin],  grid.sin0[begin], false};
  for (std::size_t r = begin; r < end; ++r) {
    t.low = std::min(t.low, grid.position0[r]), t.high = std::max(t.high, grid.position0[r]);
    t.share = std::min(t.share, grid.share0[r]);
    t.magnitude = std::max(t.magnitude, std::fabs(grid.share0[r]));
    t.cos_low = std::min(t.cos_low, grid.cos0[r]), t.cos_high = std::max(t.cos_high, grid.cos0[r]);
    t.sin_low = std::min(t.sin_low, grid.sin0[r]), t.sin_high = std::max(t.sin_high, grid.sin0[r]);
    t.nan |= grid.position0[r] != grid.position0[r] || grid.share0[r] != grid.share0[r] ||
             grid.cos0[r] != grid.cos0[r] || grid.sin0[r] != grid.sin0[r];
  }
  return tile_from(grid, t);
}

coarse_tile tile_from(const coarse_grid& grid, const tile_rows_range& t) {
  const float low = t.low, high = t.high, share = t.share, magnitude = t.magnitude;
  const float cos_low = t.cos_low, cos_high = t.cos_high, sin_low = t.sin_low, sin_high = t.sin_high;
  const bool nan = t.nan;
  const double cos_mid = (static_cast<double>(cos_low) + static_cast<double>(cos_high)) * 0.5;
  const double sin_mid = (static_cast<double>(sin_low) + static_cast<double>(sin_high)) * 0.5;
  const auto cos0 = static_cast<float>(cos_mid), sin0 = static_cast<float>(sin_mid);
  // The farthest corner of the box from the float centre.
  const double dc = std::max(static_cast<double>(cos_high) - static_cast<double>(cos0),
                             static_cast<double>(cos0) - static_cast<double>(cos_low));
  const double ds = std::max(static_cast<double>(sin_high) - static_cast<double>(sin0),
                             static_cast<double>(sin0) - static_cast<double>(sin_low));
  const double radius = std::sqrt(dc * dc + ds * ds);
  const double reach = radius * (1.0 + 1e-9) / 3.0 + 1e-15 * (static_cast<double>(magnitude) + radius);
  // A NaN anywhere makes the tile's share NaN, which no test passes.
  return {low - grid.position_slack, high + grid.position_slack,
          nan ? std::numeric_limits<float>::quiet_NaN() : float_at_most(static_cast<double>(share) - reach), cos0, sin0};
}

}  // namespace vpscan
#endif  // HWY_ONCE
