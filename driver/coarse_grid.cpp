#include "driver/coarse_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

// Error budget. Positions are in slot units, (vp - lo) * scale + 0.5 for the window's lo and scale
// (slots - 1) / (hi - lo); lo is folded into component 0's row, so |lo| joins the magnitude m_vp,
// and so is the envelope's first slot (a whole number, one more rounding, in the slack).
// Each single-precision value is a double rounded once (relative error 2^-24, about
// 6e-8), and the first test adds a handful of single-precision operations, each again at most 2^-24
// relative to the magnitudes involved. So the coarse position differs from the exact slot position
// by less than 3e-7 (1 + |position0| + |position1|), plus the double rounding of the exact position
// itself (1e-16 of |vp_share| + |P_1| + |C_1|, times the scale); and the coarse bound test's sides
// differ from the exact ones by less than 3e-7 times the sum of the magnitudes of the shares,
// amplitudes and envelope terms. The slacks take 1e-6 of bounds on the same sums (for the
// positions, the unit's largest |position0| and |position1| themselves, so that a fine table keeps
// its slack small): more than three times the error, so a block the coarse test prunes has an
// exact lower bound above the envelope, which is above its slot's best.

namespace {

// The float nearest to x that is not below it, and the one that is not above it.
float float_at_least(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) < x ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}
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

shifted_envelope envelope_from_first_occupied(const double* best_s, std::size_t slots, std::size_t segments) {
  std::size_t first = 0;
  while (first < slots && !std::isfinite(best_s[first])) ++first;
  if (first == slots) first = 0;
  return {envelope_of(best_s + first, slots - first, segments), first};
}

void coarse_unit::prepare(const bound_terms& c0, const bound_terms& c1, const slot_window& window,
                          const best_envelope& envelope, std::size_t first_slot) {
  constexpr std::size_t padding = 16;
  const std::size_t rows = c0.count, columns = c1.count;
  const double scale = window.scale;
  for (auto* v : {&position0_, &share0_, &cos0_, &sin0_}) v->resize(rows);
  for (auto* v : {&position1_, &share1_, &cos1_, &sin1_}) v->assign(columns + padding, 0.0f);

  // Magnitudes: for coefficients and weights in [0, 1], A = a^2 beta, B = b^2 (1 - beta) and
  // E = 2 a b sqrt(beta (1 - beta)) are at most 1, so |C| <= 1, the cosine and sine amplitudes are at
  // most 1 and a bound share is within |P| + 2; only the moments can be large.
  double m_moment0 = 0.0, m_moment1 = 0.0;
  for (std::size_t r = 0; r < rows; ++r) m_moment0 = std::max(m_moment0, std::fabs(c0.P[r]));
  for (std::size_t j = 0; j < columns; ++j) m_moment1 = std::max(m_moment1, std::fabs(c1.P[j]));
  // The window's lo joins component 0's share: |vp_share0 - lo| + |P_1 - C_1| <= m_vp.
  const double m_vp = m_moment0 + m_moment1 + 2.0 + std::fabs(window.lo);
  const auto shift = static_cast<double>(first_slot);
  const double bound_slack = 1e-6 * (9.0 + m_moment0 + m_moment1 + envelope.magnitude);

  // The position slack takes 1e-6 of the positions' actual largest sizes, found as they are converted.
  double m_position0 = 0.0, m_position1 = 0.0;
  for (std::size_t r = 0; r < rows; ++r) {
    const double position = (c0.vp_share[r] - window.lo) * scale + 0.5 - shift;
    m_position0 = std::max(m_position0, std::fabs(position));
    position0_[r] = position_float(position);
    share0_[r] = static_cast<float>(c0.share[r] - bound_slack);
    cos0_[r] = static_cast<float>(c0.cos_term[r]);
    sin0_[r] = static_cast<float>(c0.sin_term[r]);
  }
  for (std::size_t j = 0; j < columns; ++j) {
    const double position = c1.vp_share[j] * scale;
    m_position1 = std::max(m_position1, std::fabs(position));
    position1_[j] = position_float(position);
    share1_[j] = static_cast<float>(c1.share[j]);
    cos1_[j] = static_cast<float>(c1.cos_term[j]);
    sin1_[j] = static_cast<float>(c1.sin_term[j]);
  }
  const double position_slack = 1e-6 * (2.0 + m_position0 + m_position1) + 1e-15 * (scale * m_vp + shift);

  envelope_ = envelope;
  grid_ = coarse_grid{};
  grid_.position0 = position0_.data(), grid_.share0 = share0_.data(), grid_.cos0 = cos0_.data(),
  grid_.sin0 = sin0_.data();
  grid_.position1 = position1_.data(), grid_.share1 = share1_.data(), grid_.cos1 = cos1_.data(),
  grid_.sin1 = sin1_.data();
  const auto [lowest, highest] =
      std::minmax_element(position1_.begin(), position1_.begin() + static_cast<std::ptrdiff_t>(columns));
  grid_.position1_min = *lowest;
  grid_.position1_max = *highest;
  grid_.position_slack = float_at_least(position_slack);
  // The envelope covers x = slot - 1 and x = slot only, so the position slack must stay below 1/2.
  const bool usable = envelope.segments > 0 && position_slack < 0.25 && std::isfinite(bound_slack);
  // Strictly inside (low, high) the exact position is inside (-1, limit), and the whole part of
  // position - slack, where the envelope is evaluated, is the exact slot or the one below it (and
  // at least -1). Shifted by first_slot > 0, the exact position must be at least 0: between -1
  // and 0 it truncates to the slot below first_slot, which the envelope does not cover (only the
  // table's own slot 0 takes the positions in (-1, 0)).
  const double lowest_exact = first_slot > 0 ? 0.0 : -1.0;
  grid_.low = usable ? float_at_least(lowest_exact + 2.0 * position_slack) : std::numeric_limits<float>::infinity();
  grid_.high = usable ? float_at_most(envelope.limit - 2.0 * position_slack) : -std::numeric_limits<float>::infinity();
  grid_.inverse_width = static_cast<float>(1.0 / envelope.width);
  grid_.last_segment = usable ? static_cast<float>(envelope.segments - 1) : 0.0f;
  grid_.intercept = envelope_.intercept;
  grid_.slope = envelope_.slope;
}
