#include "sweep/kernels/coarse_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace vpscan {

namespace {

// The float nearest to x that is not below it.
float float_at_least(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) < x ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// The float nearest to x that is not above it.
float float_at_most(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) > x ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

// x as a float, held inside the float range: a position beyond it (a huge scale) leaves the coarse
// test unusable anyway (its slack is then far above 1/4), and the cast must stay defined.
float position_float(double x) {
  constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
  return static_cast<float>(x > largest ? largest : x < -largest ? -largest : x);
}

}  // namespace

void coarse_unit::prepare(const bound_terms& c0, const bound_terms& c1, const slot_window& window) {
  const std::size_t rows = c0.count, columns = c1.count;
  const double scale = window.scale;
  for (auto* v : {&position0_, &share0_, &cos0_, &sin0_}) v->resize(rows);
  for (auto* v : {&position1_, &share1_, &cos1_, &sin1_}) v->assign(columns + column_padding, 0.0f);

  // Magnitudes: for coefficients and weights in [0, 1], A = a^2 beta, B = b^2 (1 - beta) and
  // E = 2 a b sqrt(beta (1 - beta)) are at most 1, so |C| <= 1, the cosine and sine amplitudes are at
  // most 1 and a bound share is within |P| + 2; only the moments can be large. The positions are
  // bounded by their own largest magnitudes m_position0 and m_position1.
  double m_moment0 = 0.0, m_moment1 = 0.0;
  double low0 = HUGE_VAL, high0 = -HUGE_VAL, low1 = HUGE_VAL, high1 = -HUGE_VAL;
  bool nan = false;
  for (std::size_t r = 0; r < rows; ++r) {
    const double position = (c0.vp_share[r] - window.lo) * scale + 0.5;
    m_moment0 = std::max(m_moment0, std::fabs(c0.P[r]));
    low0 = std::min(low0, position), high0 = std::max(high0, position);
    nan |= position != position;
    position0_[r] = position_float(position);
    cos0_[r] = static_cast<float>(c0.cos_term[r]);
    sin0_[r] = static_cast<float>(c0.sin_term[r]);
  }
  for (std::size_t j = 0; j < columns; ++j) {
    const double position = c1.vp_share[j] * scale;
    m_moment1 = std::max(m_moment1, std::fabs(c1.P[j]));
    low1 = std::min(low1, position), high1 = std::max(high1, position);
    nan |= position != position;
    position1_[j] = position_float(position);
    share1_[j] = static_cast<float>(c1.share[j]);
    cos1_[j] = static_cast<float>(c1.cos_term[j]);
    sin1_[j] = static_cast<float>(c1.sin_term[j]);
  }
  const double m_position0 = nan ? HUGE_VAL : std::max(std::fabs(low0), std::fabs(high0));
  const double m_position1 = nan ? HUGE_VAL : std::max(std::fabs(low1), std::fabs(high1));
  // The window's lo joins component 0's share: |vp_share0 - lo| + |P_1 - C_1| <= m_vp.
  const double m_vp = m_moment0 + m_moment1 + 2.0 + std::fabs(window.lo);
  position_slack_ = 1e-6 * (2.0 + 2.0 * (m_position0 + m_position1)) + 1e-15 * scale * m_vp;
  m_moments_ = m_moment0 + m_moment1;
  share0_source_ = c0.share;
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
  for (std::size_t r = 0; r < position0_.size(); ++r) share0_[r] = static_cast<float>(share0_source_[r] - bound_slack);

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
  float low = grid.position0[begin], high = low, share = grid.share0[begin], magnitude = 0.0f;
  float cos_low = grid.cos0[begin], cos_high = cos_low, sin_low = grid.sin0[begin], sin_high = sin_low;
  bool nan = false;
  for (std::size_t r = begin; r < end; ++r) {
    low = std::min(low, grid.position0[r]), high = std::max(high, grid.position0[r]);
    share = std::min(share, grid.share0[r]);
    magnitude = std::max(magnitude, std::fabs(grid.share0[r]));
    cos_low = std::min(cos_low, grid.cos0[r]), cos_high = std::max(cos_high, grid.cos0[r]);
    sin_low = std::min(sin_low, grid.sin0[r]), sin_high = std::max(sin_high, grid.sin0[r]);
    nan |= grid.position0[r] != grid.position0[r] || grid.share0[r] != grid.share0[r] ||
           grid.cos0[r] != grid.cos0[r] || grid.sin0[r] != grid.sin0[r];
  }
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
