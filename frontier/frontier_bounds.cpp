#include "frontier/frontier_bounds.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "frontier/frontier_terms.hpp"
#include "frontier/search_tuning.hpp"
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

namespace vpscan {

namespace {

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

namespace {

// The band shift of the box: both components' coefficients, by the pairing.
double box_band(const box4& box, bool crossed) {
  const interval a0 = sin_quarter(box.side[0]);
  const interval b0 = sin_quarter(box.side[1]);
  const interval cos_a = cos_quarter(box.side[0]), cos_b = cos_quarter(box.side[1]);
  return band_shift(a0, b0) + band_shift(crossed ? cos_b : cos_a, crossed ? cos_a : cos_b);
}

// Widens the enclosures of s and vp by the band.
void widen_by_band(box_bounds& out) {
  if (out.band > 0.0) {
    const interval widen{-out.band, out.band};
    out.s = out.s + widen;
    out.vp = out.vp + widen;
  }
}

}  // namespace

frontier_values<interval> centre_figures(const box4& box, bool crossed) {
  const std::array<double, 4> c = centre_of(box);
  const interval ca = point_interval(c[0]), cb = point_interval(c[1]);
  return frontier_figures(sin_quarter(ca), cos_quarter(ca), sin_quarter(cb), cos_quarter(cb), point_interval(c[2]),
                          point_interval(c[3]), crossed);
}

namespace {

// The mean-value forms of s and vp about the box's centre, f(c) + sum_i g_i (x_i - c_i), with the
// gradient enclosures g given; records the centre, f(c), the offsets and g in `out`.
std::pair<interval, interval> mean_value_forms(const box4& box, const frontier_values<interval>& mid,
                                               const std::array<interval, 4>& s_slope,
                                               const std::array<interval, 4>& vp_slope, box_bounds& out) {
  const std::array<double, 4> c = centre_of(box);
  out.centre = c;
  out.s_centre = {std::max(mid.s.lo, mid.s_bar.lo), mid.s.hi};
  out.vp_centre = mid.vp;
  interval s_mv = out.s_centre, vp_mv = mid.vp;
  for (std::size_t i = 0; i < 4; ++i) {
    out.offset[i] = box.side[i] - c[i];
    out.s_slope[i] = s_slope[i];
    out.vp_slope[i] = vp_slope[i];
    s_mv = s_mv + out.s_slope[i] * out.offset[i];
    vp_mv = vp_mv + out.vp_slope[i] * out.offset[i];
  }
  return {s_mv, vp_mv};
}

}  // namespace

box_bounds bound_box(const box4& box, bool crossed) { return bound_box(box, crossed, centre_figures(box, crossed)); }

box_bounds bound_box(const box4& box, bool crossed, const frontier_values<interval>& mid) {
  using dual = dual4<interval>;
  box_bounds out;
  const dual ta = coordinate(box.side[0], 0), tb = coordinate(box.side[1], 1);
  const dual beta0 = coordinate(box.side[2], 2), beta1 = coordinate(box.side[3], 3);
  const frontier_values<dual> wide =
      frontier_figures(sin_quarter(ta), cos_quarter(ta), sin_quarter(tb), cos_quarter(tb), beta0, beta1, crossed);
  const auto [s_mv, vp_mv] = mean_value_forms(box, mid, wide.s.d, wide.vp.d, out);
  out.s = intersect(interval{std::max(wide.s.v.lo, wide.s_bar.v.lo), wide.s.v.hi}, s_mv);
  // r_i and y_i by their mean-value forms, cut by their natural enclosures.
  const dual* pieces[4] = {&wide.ratio0, &wide.ratio1, &wide.share0, &wide.share1};
  const interval centres[4] = {mid.ratio0, mid.ratio1, mid.share0, mid.share1};
  for (std::size_t j = 0; j < 4; ++j) {
    interval v = centres[j];
    for (std::size_t i = 0; i < 4; ++i) v = v + pieces[j]->d[i] * out.offset[i];
    v = intersect(v, pieces[j]->v);
    (j < 2 ? out.ratio[j] : out.share[j - 2]) = v.lo <= v.hi ? v : pieces[j]->v;
  }
  out.vp = intersect(wide.vp.v, vp_mv);
  out.band = box_band(box, crossed);
  widen_by_band(out);
  return out;
}

box_bounds bound_box_within(const box4& box, bool crossed, const frontier_values<interval>& mid,
                            const box_bounds& outer) {
  // The outer box's gradient enclosures hold at every point of this box, so the mean-value forms
  // about this box's centre with them enclose s and vp here; so do the outer enclosures (widened
  // by the outer band, at least this box's).
  box_bounds out;
  const auto [s_mv, vp_mv] = mean_value_forms(box, mid, outer.s_slope, outer.vp_slope, out);
  out.ratio = outer.ratio;
  out.share = outer.share;
  out.band = box_band(box, crossed);
  out.s = s_mv;
  out.vp = vp_mv;
  widen_by_band(out);
  out.s = intersect(out.s, outer.s);
  out.vp = intersect(out.vp, outer.vp);
  return out;
}

bool contract_to_slot(box4& box, const box_bounds& b, const interval& slot) {
  // For x in the box the general formula's vp lies in vp(c) + sum_j g_j (x_j - c_j), and the model's
  // within `band` of it; so a point with vp in the slot has g_i (x_i - c_i) in the slot widened by
  // the band less the other terms. Where g_i keeps one sign that bounds x_i - c_i. c is the centre
  // the bounds were taken about, whatever cuts the box has had since; the other terms take the
  // sides as they are now.
  const std::array<double, 4>& c = b.centre;
  const interval target = slot + interval{-b.band, b.band};
  for (std::size_t i = 0; i < 4; ++i) {
    const interval& g = b.vp_slope[i];
    if (!(g.lo > 0.0 || g.hi < 0.0)) continue;
    interval rest = b.vp_centre;
    for (std::size_t j = 0; j < 4; ++j) {
      if (j != i) rest = rest + b.vp_slope[j] * (box.side[j] - c[j]);
    }
    const interval reach = point_interval(c[i]) + (target - rest) / g;
    if (std::isnan(reach.lo) || std::isnan(reach.hi)) continue;
    interval& side = box.side[i];
    const interval cut = intersect(side, reach);
    if (cut.lo > cut.hi) return false;
    side = cut;
  }
  return true;
}

bool contract_to_bound(box4& box, const box_bounds& b, const interval& slot, double lambda, double limit) {
  // For a point x of the box with vp in the slot, s >= phi(x) - lambda edge - (1 + |lambda|) band
  // with phi = s + lambda vp of the general formula (slot_lower_bound), and phi(x) >= rest_i.lo +
  // min over g in G_i of g (x_i - c_i), rest_i the mean-value form without its term i. So s <= limit
  // asks min g (x_i - c_i) <= cap - rest_i.lo, cap = limit + lambda edge + (1 + |lambda|) band: a
  // bound on x_i - c_i on the side where G_i keeps its sign.
  if (!(limit < std::numeric_limits<double>::infinity())) return true;
  const double edge = lambda > 0.0 ? slot.hi : slot.lo;
  if (lambda != 0.0 && !std::isfinite(edge)) return true;
  const double cap = (point_interval(limit) + (lambda != 0.0 ? lambda * point_interval(edge) : interval{0.0, 0.0}) +
                      point_interval(1.0 + std::fabs(lambda)) * point_interval(b.band))
                         .hi;
  const std::array<double, 4>& c = b.centre;  // as for contract_to_slot
  std::array<interval, 4> slope{};
  for (std::size_t i = 0; i < 4; ++i) slope[i] = b.s_slope[i] + lambda * b.vp_slope[i];
  const interval centre = b.s_centre + lambda * b.vp_centre;
  for (std::size_t i = 0; i < 4; ++i) {
    const interval& g = slope[i];
    if (!(g.lo > 0.0 || g.hi < 0.0)) continue;
    interval rest = centre;
    for (std::size_t j = 0; j < 4; ++j) {
      if (j != i) rest = rest + slope[j] * (box.side[j] - c[j]);
    }
    const double room = (point_interval(cap) - point_interval(rest.lo)).hi;
    if (std::isnan(room)) continue;
    interval& side = box.side[i];
    if (g.lo > 0.0) {  // g d <= room for some g in G: d <= room / g.lo (room >= 0) or room / g.hi
      const double d = (point_interval(room) / point_interval(room >= 0.0 ? g.lo : g.hi)).hi;
      side.hi = std::min(side.hi, (point_interval(c[i]) + point_interval(d)).hi);
    } else {  // g < 0: g d <= room asks d >= room / g, the larger of the quotients at g's ends
      const double d = (point_interval(room) / point_interval(room >= 0.0 ? g.hi : g.lo)).lo;
      side.lo = std::max(side.lo, (point_interval(c[i]) + point_interval(d)).lo);
    }
    if (!(side.lo <= side.hi)) return false;
  }
  return true;
}

namespace {

// The multiplier's part of slot_lower_bound: for vp <= hi and lambda > 0, s >= s + lambda (vp - hi);
// for vp >= lo and lambda < 0, s >= s + lambda (vp - lo). Here s + lambda vp is enclosed by its own
// mean-value form, cut by its natural enclosure.
double multiplier_bound(const box_bounds& b, const interval& slot, double lambda) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  interval phi = b.s_centre + lambda * b.vp_centre;
  for (std::size_t i = 0; i < 4; ++i) phi = phi + (b.s_slope[i] + lambda * b.vp_slope[i]) * b.offset[i];
  const interval natural = b.s + lambda * b.vp;
  const double edge = lambda > 0.0 ? slot.hi : slot.lo;
  const interval bound = interval{std::max(phi.lo, natural.lo), infinity} - lambda * point_interval(edge) -
                         point_interval((1.0 + std::fabs(lambda)) * b.band);
  return bound.lo;
}

// slot_lower_bound without a multiplier: the enclosure of s and the ratio bound.
double plain_bound(const box_bounds& b, const interval& slot) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (!(b.vp.hi >= slot.lo && b.vp.lo <= slot.hi) || b.s.lo > b.s.hi) return infinity;
  double best = b.s.lo;
  // Near the diagonal: s >= sum_i r_i y_i with sum_i y_i >= 1/12 - hi (frontier_terms.hpp), for the
  // general formula; the special cases move vp and s by at most `band` each. The least of
  // sum_i r_i.lo y_i over y_i in its enclosure takes every y_i at its lower end, then fills what the
  // constraint still needs from the component of smaller ratio first; if even the upper ends cannot
  // meet it, no point of the box is in the slot. Rounded so that the bound only falls.
  const interval need = rational(1.0, 12.0, interval{}) - point_interval(slot.hi) - point_interval(b.band);
  if (need.lo > 0.0 && b.ratio[0].lo >= 0.0 && b.ratio[1].lo >= 0.0) {
    interval s_part{0.0, 0.0}, met{0.0, 0.0};
    for (std::size_t i = 0; i < 2; ++i) {
      const double y = std::max(0.0, b.share[i].lo);
      s_part = s_part + point_interval(b.ratio[i].lo) * point_interval(y);
      met = met + point_interval(y);
    }
    double missing = (need - point_interval(met.hi)).lo;  // still needed, at least
    const std::size_t order[2] = {b.ratio[0].lo <= b.ratio[1].lo ? 0u : 1u, b.ratio[0].lo <= b.ratio[1].lo ? 1u : 0u};
    for (const std::size_t i : order) {
      if (!(missing > 0.0)) break;
      const double room = (point_interval(b.share[i].hi) - point_interval(std::max(0.0, b.share[i].lo))).hi;
      const double take = std::min(missing, room);
      s_part = s_part + point_interval(b.ratio[i].lo) * point_interval(take);
      missing = missing <= room ? 0.0 : (point_interval(missing) - point_interval(room)).lo;
    }
    if (missing > 0.0) return infinity;
    best = std::max(best, (s_part - point_interval(b.band)).lo);
  }
  return best;
}

}  // namespace

double slot_lower_bound(const box_bounds& b, const interval& slot, double lambda) {
  const double plain = plain_bound(b, slot);
  if (plain == std::numeric_limits<double>::infinity() || lambda == 0.0) return plain;
  return std::max(plain, multiplier_bound(b, slot, lambda));
}

double slot_lower_bound(const box_bounds& b, const interval& slot, const double* lambdas, std::size_t count) {
  double best = plain_bound(b, slot);
  if (best == std::numeric_limits<double>::infinity()) return best;
  for (std::size_t j = 0; j < count; ++j) {
    if (lambdas[j] != 0.0) best = std::max(best, multiplier_bound(b, slot, lambdas[j]));
  }
  return best;
}

}  // namespace vpscan
