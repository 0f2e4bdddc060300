#include "model/frontier_bounds.hpp"

#include <cmath>
#include <limits>

#include "model/frontier_terms.hpp"
#include "model/moment.hpp"

// The model's moment cases. frontier_figures is the general formula extended by continuity. Where a
// coefficient is at most default_eps_a, the model takes the limit value at that coefficient = 0
// instead; the extended formula has |dP/dx| <= 3/2 in x = a^2, so the two differ by at most
// 1.5e-20, and a correction skipped when both coefficients are that small is at most 1e-20. Where
// |a - b| <= default_eps_a (both above it) the model takes a^2 / 3 (with the double nearest 1/3):
// against m (1/3 + (beta - 1/2) e + c e^2 F) it differs by at most |x - y| (1/6 + 1/4 + 1/12) + 2e-17
// <= 1.01e-10, since |x - y| = |a - b| (a + b) <= 2e-10, |c| <= 1 and F <= 1/6. So inside a box that
// meets one of these bands every enclosure of s and vp is widened by that much. The band tests use a
// slightly larger tolerance, so a double evaluation whose coefficients round across the band edge is
// covered too.

namespace {

constexpr double zero_band = 1.0001 * default_eps_a;
constexpr double small_case_shift = 1e-18;
constexpr double equal_case_shift = 1.02e-10;

// Whether the box meets |a| <= eps, |b| <= eps or |a - b| <= eps for component (a, b).
double band_shift(const interval& a, const interval& b) {
  if (a.lo <= zero_band || b.lo <= zero_band) return small_case_shift + (contains(a - b, 0.0) ? equal_case_shift : 0.0);
  const interval d = a - b;
  return d.lo <= zero_band && d.hi >= -zero_band ? equal_case_shift : 0.0;
}

}  // namespace

std::array<double, 4> centre_of(const box4& box) {
  std::array<double, 4> c{};
  for (std::size_t i = 0; i < 4; ++i) c[i] = 0.5 * box.side[i].lo + 0.5 * box.side[i].hi;
  return c;
}

box_bounds bound_box(const box4& box, bool crossed) {
  using dual = dual4<interval>;
  box_bounds out;
  const dual ta = coordinate(box.side[0], 0), tb = coordinate(box.side[1], 1);
  const dual beta0 = coordinate(box.side[2], 2), beta1 = coordinate(box.side[3], 3);
  const frontier_values<dual> wide = frontier_figures(sin_quarter(ta), cos_quarter(ta), sin_quarter(tb),
                                                      cos_quarter(tb), beta0, beta1, crossed);
  const std::array<double, 4> c = centre_of(box);
  const interval ca = point_interval(c[0]), cb = point_interval(c[1]);
  const frontier_values<interval> mid =
      frontier_figures(sin_quarter(ca), cos_quarter(ca), sin_quarter(cb), cos_quarter(cb), point_interval(c[2]),
                       point_interval(c[3]), crossed);
  out.s_centre = {std::max(mid.s.lo, mid.s_bar.lo), mid.s.hi};
  out.vp_centre = mid.vp;
  interval s_mv = out.s_centre, vp_mv = mid.vp;
  for (std::size_t i = 0; i < 4; ++i) {
    out.offset[i] = box.side[i] - c[i];
    out.s_slope[i] = wide.s.d[i];
    out.vp_slope[i] = wide.vp.d[i];
    s_mv = s_mv + out.s_slope[i] * out.offset[i];
    vp_mv = vp_mv + out.vp_slope[i] * out.offset[i];
  }
  out.s = intersect(interval{std::max(wide.s.v.lo, wide.s_bar.v.lo), wide.s.v.hi}, s_mv);
  interval r0 = mid.ratio0, r1 = mid.ratio1;
  for (std::size_t i = 0; i < 4; ++i) {
    r0 = r0 + wide.ratio0.d[i] * out.offset[i];
    r1 = r1 + wide.ratio1.d[i] * out.offset[i];
  }
  r0 = intersect(r0, wide.ratio0.v);
  r1 = intersect(r1, wide.ratio1.v);
  out.ratio = {std::min(r0.lo, r1.lo), std::min(r0.hi, r1.hi)};
  out.vp = intersect(wide.vp.v, vp_mv);
  // Component 1's coefficients by the pairing, for the band tests.
  const interval a0 = sin_quarter(box.side[0]);
  const interval b0 = sin_quarter(box.side[1]);
  const interval cos_a = cos_quarter(box.side[0]), cos_b = cos_quarter(box.side[1]);
  out.band = band_shift(a0, b0) + band_shift(crossed ? cos_b : cos_a, crossed ? cos_a : cos_b);
  if (out.band > 0.0) {
    const interval widen{-out.band, out.band};
    out.s = out.s + widen;
    out.vp = out.vp + widen;
  }
  return out;
}

double slot_lower_bound(const box_bounds& b, const interval& slot, double lambda) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (!(b.vp.hi >= slot.lo && b.vp.lo <= slot.hi) || b.s.lo > b.s.hi) return infinity;
  double best = b.s.lo;
  if (lambda != 0.0) {
    // For vp <= hi and lambda > 0, s >= s + lambda (vp - hi); for vp >= lo and lambda < 0,
    // s >= s + lambda (vp - lo). Here s + lambda vp is enclosed by its own mean-value form.
    interval phi = b.s_centre + lambda * b.vp_centre;
    for (std::size_t i = 0; i < 4; ++i) phi = phi + (b.s_slope[i] + lambda * b.vp_slope[i]) * b.offset[i];
    const interval natural = b.s + lambda * b.vp;
    const double edge = lambda > 0.0 ? slot.hi : slot.lo;
    const interval bound = interval{std::max(phi.lo, natural.lo), infinity} - lambda * point_interval(edge) -
                           point_interval((1.0 + std::fabs(lambda)) * b.band);
    best = std::max(best, bound.lo);
  }
  // Near the diagonal: vp <= hi < 1/12 gives s >= (1/12 - hi) min_i ratio_i (frontier_terms.hpp), for
  // the general formula; the special cases move vp and s by at most `band` each.
  const interval gap = rational(1.0, 12.0, interval{}) - point_interval(slot.hi) - point_interval(b.band);
  if (gap.lo > 0.0 && b.ratio.lo > 0.0) best = std::max(best, (gap * b.ratio - point_interval(b.band)).lo);
  return best;
}
