#include "driver/coarse_row.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

// Error budget. Each single-precision value is a double rounded once (relative error 2^-24, about
// 6e-8), and the first test adds a handful of single-precision operations, each again at most 2^-24
// relative to the magnitudes involved. So the coarse position differs from the exact slot position
// by less than 3e-7 (1 + |position0| + |position1|), plus the double rounding of the exact position
// itself (1e-16 of |vp_share| + |P_1| + |C_1|, times the scale); and the coarse bound test's sides
// differ from the exact ones by less than 3e-7 times the sum of the magnitudes of the shares,
// amplitudes and envelope terms. The slacks take 1e-6 of the same sums: more than three times the
// error, so a block the coarse test prunes has an exact lower bound above the envelope, which is above
// its slot's best.

namespace {

double max_abs(const double* v, std::size_t n) {
  double m = 0.0;
  for (std::size_t i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

// The float nearest to x that is not below it, and the one that is not above it.
float float_at_least(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) < x ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}
float float_at_most(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) > x ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

}  // namespace

void coarse_unit::prepare(const bound_terms& c0, const bound_terms& c1, std::size_t slots,
                          const best_envelope& envelope) {
  constexpr std::size_t padding = 16;
  const std::size_t n = c1.count;
  position1_.assign(n + padding, 0.0f);
  share1_.assign(n + padding, 0.0f);
  cos1_.assign(n + padding, 0.0f);
  sin1_.assign(n + padding, 0.0f);
  scale_ = static_cast<double>(slots - 1);
  c0_ = &c0;
  double m_position1 = 0.0, m_moment1 = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    const double position = c1.vp_share[j] * scale_;
    position1_[j] = static_cast<float>(position);
    share1_[j] = static_cast<float>(c1.share[j]);
    cos1_[j] = static_cast<float>(c1.cos_term[j]);
    sin1_[j] = static_cast<float>(c1.sin_term[j]);
    m_position1 = std::max(m_position1, std::fabs(position));
    m_moment1 = std::max(m_moment1, std::fabs(c1.P[j]) + std::fabs(c1.C[j]));
  }
  const double m_vp0 = max_abs(c0.vp_share, c0.count);
  const double m_position0 = m_vp0 * scale_ + 0.5;
  const double position_slack =
      1e-6 * (1.0 + 2.0 * (m_position0 + m_position1)) + 1e-15 * scale_ * (m_vp0 + m_moment1);

  envelope_ = envelope;
  const double m_envelope = envelope.magnitude;
  bound_slack_ = 1e-6 * (1.0 + max_abs(c0.share, c0.count) + max_abs(c1.share, n) + max_abs(c0.cos_term, c0.count) +
                         max_abs(c1.cos_term, n) + max_abs(c0.sin_term, c0.count) + max_abs(c1.sin_term, n) +
                         m_envelope);

  base_ = coarse_row{};
  base_.position1 = position1_.data();
  base_.share1 = share1_.data();
  base_.cos1 = cos1_.data();
  base_.sin1 = sin1_.data();
  base_.position_slack = float_at_least(position_slack);
  const bool usable = envelope.segments > 0 && std::isfinite(position_slack) && std::isfinite(bound_slack_);
  // Strictly inside (low, high) the exact position is inside (-1, limit), and the whole part of
  // position - slack, where the envelope is evaluated, is at least -1 and at most the exact slot.
  base_.low = usable ? float_at_least(-1.0 + 2.0 * position_slack) : std::numeric_limits<float>::infinity();
  base_.high = usable ? float_at_most(envelope.limit - 2.0 * position_slack) : -std::numeric_limits<float>::infinity();
  base_.index_scale = static_cast<float>(envelope.index_scale);
  base_.last_segment = usable ? static_cast<float>(envelope.segments - 1) : 0.0f;
  base_.intercept = envelope_.intercept;
  base_.slope = envelope_.slope;
}

coarse_row coarse_unit::row(std::size_t i2) const {
  coarse_row r = base_;
  r.position0 = static_cast<float>(c0_->vp_share[i2] * scale_ + 0.5);
  r.share0 = static_cast<float>(c0_->share[i2] - bound_slack_);
  r.cos0 = static_cast<float>(c0_->cos_term[i2]);
  r.sin0 = static_cast<float>(c0_->sin_term[i2]);
  return r;
}
