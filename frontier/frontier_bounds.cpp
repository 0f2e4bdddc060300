#include "frontier/frontier_bounds.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "frontier/frontier_terms.hpp"
#include "frontier/search_tuning.hpp"
#include "frontier/upward_figures.hpp"
#include "frontier/upward_forms.hpp"
#include "model/moment.hpp"

// The model's moment cases. frontier_figures is the general formula extended by continuity. Where a
// coefficient is at most default_eps_a, the model takes the limit value at that coefficient = 0
// instead; the extended formula has |dP/dx| <= 3/2 in x = a^2, so the two differ by at most
// 1.5e-20, and a correction skipped when both coefficients are that small is at most 1e-20: inside a
// box that meets these bands every enclosure is widened by small_case_shift.
//
// The equal-coefficient piece. Where |a - b| <= default_eps_a (both above it) the model takes
// P = x t with x = a^2 and t = 0.3333333333333333 = 1/3 - d, d = 1/(3 2^54), in place of the
// extended P = m (1/3 + h e + c e^2 F) (frontier_terms.hpp, h = beta - 1/2). Nothing else of s or vp
// depends on the case, so the piece moves s and vp by the same amount, with u = x - y = 2 m e:
//   D_x = x t - P = (u / 2) (1/3 - h - c F e) - x d.
// The piece is closed: |a - b| <= equal_band (search_tuning.hpp), so that pairs whose double
// coefficients round into it are held too; there u lies within +-equal_band (a + b) and e = u / (x + y).
// The enclosures over a box are the union of the general piece (shift 0) and the piece of each
// component the box meets, and of both at once, with u_1 = -u_0 (direct) or u_0 (crossed): the shift
// is one interval added to s and to vp. The piece breaks the model's symmetries (a, b, beta) ->
// (b, a, 1 - beta), which takes y t: D_y = -(u / 2) (1/3 + h + c F e) - y d, and beta -> 1 - beta
// (both weights), which turns h to -h; the search and the certificate's check keep only boxes with
// a_0 >= b_0 and beta_0 <= 1/2 and stand them for their images, so the shift holds them all: D_x or
// D_y for both components, with the box's weights or 1 - them (h for both components, or -h for
// both). |D| <= |u| / 2 + x d (as |1/3 +- h| <= 5/6), at most 1e-10 (a + b) / 2 + 2e-17 <=
// 1.0000000001e-10.

namespace vpscan {

namespace {

// Whether the box meets the zero-coefficient band of component (a, b).
bool meets_zero_band(const interval& a, const interval& b) { return a.lo <= zero_band || b.lo <= zero_band; }

// One component over a box, for its equal-coefficient piece.
struct band_component {
  bool meets = false;  // whether the box has points with |a - b| <= equal_band
  interval u{};        // x - y over those points
  interval x{}, y{}, h{}, sum{};
};

// Whether the box has points with |a - b| <= equal_band, as far as a - b shows (a first test of
// band_component_of).
bool meets_equal_band(const interval& a, const interval& b) {
  const interval d = a - b;
  return d.lo <= equal_band && d.hi >= -equal_band;
}

band_component band_component_of(const interval& a, const interval& b, const interval& beta) {
  band_component out;
  if (!meets_equal_band(a, b)) return out;
  out.x = sqr(a);
  out.y = sqr(b);
  const double reach = (point_interval(equal_band) * (a + b)).hi;
  out.u = intersect(out.x - out.y, interval{-reach, reach});
  out.meets = out.u.lo <= out.u.hi;
  out.h = beta - 0.5;
  out.sum = out.x + out.y;
  return out;
}

// The factors k_x = 1/3 - h - c F e and k_y = 1/3 + h + c F e of one component's shifts
// D_x = (u / 2) k_x - x d and D_y = -(u / 2) k_y - y d, for u within `u`.
std::pair<interval, interval> band_factors(const band_component& k, const interval& u) {
  const interval third = rational(1.0, 3.0, interval{});
  const interval e = unit_clamp(u / k.sum);
  const interval cfe = (6.0 * sqr(k.h) - 0.5) * series_f(e) * e;
  return {third - k.h - cfe, third + k.h + cfe};
}

// d = 1/3 - 0.3333333333333333.
interval third_defect() { return rational(1.0, 3.0, interval{}) - point_interval(one_third); }

// The hull of D_x and D_y of one component for u within `u`.
interval band_shift_of(const band_component& k, const interval& u) {
  const auto [kx, ky] = band_factors(k, u);
  const interval half_u = 0.5 * u;
  return hull(half_u * kx - k.x * third_defect(), -(half_u * ky) - k.y * third_defect());
}

// The angles' sines and cosines over a box: a_0 = sin theta_a, b_0 = sin theta_b.
struct box_trig {
  interval a0, b0, cos_a, cos_b;
};

box_trig trig_of(const box4& box) {
  return {sin_quarter(box.side[0]), sin_quarter(box.side[1]), cos_quarter(box.side[0]), cos_quarter(box.side[1])};
}

// The union of the equal-coefficient pieces' shifts (0 for the general piece) over a box of
// coefficients a_i, b_i and weights beta_i.
interval pieces_shift(const interval& a0, const interval& b0, const interval& a1, const interval& b1,
                      const interval& beta0, const interval& beta1, bool crossed) {
  interval shift{0.0, 0.0};
  const band_component k0 = band_component_of(a0, b0, beta0);
  const band_component k1 = band_component_of(a1, b1, beta1);
  if (k0.meets) shift = hull(shift, band_shift_of(k0, k0.u));
  if (k1.meets) shift = hull(shift, band_shift_of(k1, k1.u));
  if (k0.meets && k1.meets) {
    // Both pieces at once, u_1 = sign u_0 with sign -1 (direct) or 1 (crossed): the sum
    // (u_0 / 2) (k_x0 + sign k_x1) - (x_0 + x_1) d, or its D_y form, with u_0 taken once.
    const double sign = crossed ? 1.0 : -1.0;
    const interval u0 = intersect(k0.u, sign * k1.u);
    if (u0.lo <= u0.hi) {
      const auto [kx0, ky0] = band_factors(k0, u0);
      const auto [kx1, ky1] = band_factors(k1, sign * u0);
      const interval half_u = 0.5 * u0;
      shift = hull(shift, hull(half_u * (kx0 + sign * kx1) - (k0.x + k1.x) * third_defect(),
                               -(half_u * (ky0 + sign * ky1)) - (k0.y + k1.y) * third_defect()));
    }
  }
  return shift;
}

// How the model's special cases may move s and vp inside the box: the union of the pieces'
// shifts (0 for the general piece).
interval box_band(const box4& box, bool crossed, const box_trig& trig) {
  const interval& a0 = trig.a0;
  const interval& b0 = trig.b0;
  const interval &cos_a = trig.cos_a, &cos_b = trig.cos_b;
  const interval& a1 = crossed ? cos_b : cos_a;
  const interval& b1 = crossed ? cos_a : cos_b;
  interval shift{0.0, 0.0};
  // The box's weights, and 1 - them: the box stands for those images too. Whether a piece meets the
  // box does not depend on the weights.
  if (meets_equal_band(a0, b0) || meets_equal_band(a1, b1)) {
    for (const bool image : {false, true}) {
      const interval beta0 = image ? 1.0 - box.side[2] : box.side[2];
      const interval beta1 = image ? 1.0 - box.side[3] : box.side[3];
      shift = hull(shift, pieces_shift(a0, b0, a1, b1, beta0, beta1, crossed));
    }
  }
  const int zero = (meets_zero_band(a0, b0) ? 1 : 0) + (meets_zero_band(a1, b1) ? 1 : 0);
  if (zero > 0) shift = shift + interval{-zero * small_case_shift, zero * small_case_shift};
  return shift;
}

// Widens the enclosures of s and vp by the band's shift, and records its size.
void widen_by_band(box_bounds& out, const interval& shift) {
  out.s_general = out.s;
  out.vp_general = out.vp;
  out.band_shift = shift;
  out.band = std::max(-shift.lo, shift.hi);
  if (out.band > 0.0) {
    out.s = out.s + shift;
    out.vp = out.vp + shift;
  }
}

}  // namespace

std::array<double, 4> centre_of(const box4& box) {
  std::array<double, 4> c{};
  for (std::size_t i = 0; i < 4; ++i) c[i] = 0.5 * box.side[i].lo + 0.5 * box.side[i].hi;
  return c;
}

frontier_values<interval> centre_figures(const box4& box, bool crossed) {
  const std::array<double, 4> c = centre_of(box);
  const interval ca = point_interval(c[0]), cb = point_interval(c[1]);
  return upward_figures(std::array<interval, 6>{sin_quarter(ca), cos_quarter(ca), sin_quarter(cb), cos_quarter(cb), point_interval(c[2]),
                         point_interval(c[3])},
                        crossed);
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
  for (std::size_t i = 0; i < 4; ++i) out.offset[i] = box.side[i] - c[i];
  out.s_slope = s_slope;
  out.vp_slope = vp_slope;
  const interval centres[2] = {out.s_centre, mid.vp};
  const std::array<interval, 4>* slopes[2] = {&s_slope, &vp_slope};
  interval forms[2];
  mean_value_sums(2, centres, slopes, out.offset, forms);
  return {forms[0], forms[1]};
}

}  // namespace

box_bounds bound_box(const box4& box, bool crossed) { return bound_box(box, crossed, centre_figures(box, crossed)); }

box_bounds bound_box(const box4& box, bool crossed, const frontier_values<interval>& mid) {
  using dual = dual4<interval>;
  box_bounds out;
  const box_trig trig = trig_of(box);
  // sin and cos of the angle coordinates as duals: gradients cos t e_k and -sin t e_k, as
  // sin_quarter and cos_quarter of coordinate(side, k) give them.
  const auto angle = [](const interval& sine, const interval& cosine, const interval& side, int k) {
    const dual t = coordinate(side, k);
    std::pair<dual, dual> r{{sine, {}}, {cosine, {}}};
    for (std::size_t i = 0; i < 4; ++i) {
      r.first.d[i] = cosine * t.d[i];
      r.second.d[i] = -(sine * t.d[i]);
    }
    return r;
  };
  const auto [sa, ca] = angle(trig.a0, trig.cos_a, box.side[0], 0);
  const auto [sb, cb] = angle(trig.b0, trig.cos_b, box.side[1], 1);
  const dual beta0 = coordinate(box.side[2], 2), beta1 = coordinate(box.side[3], 3);
  const frontier_values<dual> wide =
      upward_figures(std::array<dual, 6>{sa, ca, sb, cb, beta0, beta1}, crossed);
  const auto [s_mv, vp_mv] = mean_value_forms(box, mid, wide.s.d, wide.vp.d, out);
  out.s_bar_centre = mid.s_bar;
  out.s_bar_slope = wide.s_bar.d;
  out.s = intersect(interval{std::max(wide.s.v.lo, wide.s_bar.v.lo), wide.s.v.hi}, s_mv);
  // r_i and y_i by their mean-value forms, cut by their natural enclosures.
  const dual* pieces[4] = {&wide.ratio0, &wide.ratio1, &wide.share0, &wide.share1};
  const interval centres[4] = {mid.ratio0, mid.ratio1, mid.share0, mid.share1};
  const std::array<interval, 4>* slopes[4] = {&wide.ratio0.d, &wide.ratio1.d, &wide.share0.d, &wide.share1.d};
  interval forms[4];
  mean_value_sums(4, centres, slopes, out.offset, forms);
  for (std::size_t j = 0; j < 4; ++j) {
    const interval v = intersect(forms[j], pieces[j]->v);
    (j < 2 ? out.ratio[j] : out.share[j - 2]) = v.lo <= v.hi ? v : pieces[j]->v;
    if (j < 2) out.ratio_slope[j] = pieces[j]->d;
  }
  out.vp = intersect(wide.vp.v, vp_mv);
  widen_by_band(out, box_band(box, crossed, trig));
  return out;
}

box_bounds bound_box_within(const box4& box, bool crossed, const frontier_values<interval>& mid,
                            const box_bounds& outer) {
  // The outer box's gradient enclosures hold at every point of this box, so the mean-value forms
  // about this box's centre with them enclose s and vp here; so do the outer enclosures (widened
  // by the outer band, at least this box's).
  box_bounds out;
  const auto [s_mv, vp_mv] = mean_value_forms(box, mid, outer.s_slope, outer.vp_slope, out);
  out.s_bar_centre = mid.s_bar;
  out.s_bar_slope = outer.s_bar_slope;
  out.ratio = outer.ratio;
  out.ratio_slope = outer.ratio_slope;
  out.share = outer.share;
  out.s = s_mv;
  out.vp = vp_mv;
  widen_by_band(out, box_band(box, crossed, trig_of(box)));
  out.s = intersect(out.s, outer.s);
  out.vp = intersect(out.vp, outer.vp);
  out.s_general = intersect(out.s_general, outer.s_general);
  out.vp_general = intersect(out.vp_general, outer.vp_general);
  return out;
}

namespace {

// The points x = c + d with g d <= t < 0 for some g in [down, up]: d <= t / up (the piece below c,
// when up > 0) and d >= t / down (the piece above it, when down < 0), rounded so that both pieces
// only grow: x <= below or x >= above.
struct piece_ends {
  double below, above;
};
piece_ends pieces_of(double c, double t, double up, double down) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const double below = up > 0.0 ? (point_interval(c) + point_interval((point_interval(t) / point_interval(up)).hi)).hi
                                : -infinity;
  const double above = down < 0.0
                           ? (point_interval(c) + point_interval((point_interval(t) / point_interval(down)).lo)).lo
                           : infinity;
  return {below, above};
}

// Cuts `side` to the hull of what the two pieces of pieces_of hold of it, and joins the part between
// them into *left_out (if given) when both hold points; false when neither does.
bool keep_pieces(interval& side, double c, double t, double up, double down, interval* left_out) {
  const auto [below, above] = pieces_of(c, t, up, down);
  if (std::isnan(below) || std::isnan(above)) return true;
  const bool has_below = side.lo <= below, has_above = above <= side.hi;
  if (!has_below && !has_above) return false;
  if (!has_above) side.hi = std::min(side.hi, below);
  if (!has_below) side.lo = std::max(side.lo, above);
  // Both pieces hold points: the part between them is left out. Every such part holds c, so
  // their union is one interval.
  if (has_below && has_above && left_out != nullptr && below < c && c < above) {
    *left_out = left_out->lo > left_out->hi ? interval{below, above}
                                            : interval{std::min(left_out->lo, below), std::max(left_out->hi, above)};
  }
  return true;
}

// The terms g_j (x_j - c_j) of a mean-value form over the box's sides as they are.
std::array<interval, 4> form_terms(const box4& box, const std::array<double, 4>& c,
                                   const std::array<interval, 4>& slope) {
  std::array<interval, 4> term{};
  for (std::size_t j = 0; j < 4; ++j) term[j] = slope[j] * (box.side[j] - c[j]);
  return term;
}

// centre plus every term but the i-th, in the order of the sides.
interval form_rest(const interval& centre, const std::array<interval, 4>& term, std::size_t i) {
  interval rest = centre;
  for (std::size_t j = 0; j < 4; ++j) {
    if (j != i) rest = rest + term[j];
  }
  return rest;
}

}  // namespace

bool contract_to_slot(box4& box, const box_bounds& b, const interval& slot, std::array<interval, 4>* left_out) {
  // For x in the box the general formula's vp lies in vp(c) + sum_j g_j (x_j - c_j), and the model's
  // within `band` of it; so a point with vp in the slot has g_i (x_i - c_i) in the slot widened by
  // the band less the other terms. Where g_i keeps one sign that bounds x_i - c_i; where it holds 0
  // and that need does not, x_i - c_i lies in one of two pieces either side of 0. c is the centre
  // the bounds were taken about, whatever cuts the box has had since; the other terms take the
  // sides as they are now.
  const std::array<double, 4>& c = b.centre;
  const interval target = slot + interval{-b.band, b.band};
  std::array<interval, 4> term = form_terms(box, c, b.vp_slope);
  for (std::size_t i = 0; i < 4; ++i) {
    const interval& g = b.vp_slope[i];
    const interval rest = form_rest(b.vp_centre, term, i);
    interval& side = box.side[i];
    const interval before = side;
    if (!(g.lo > 0.0 || g.hi < 0.0)) {
      const interval need = target - rest;
      if (std::isnan(need.lo) || std::isnan(need.hi) || (need.lo <= 0.0 && need.hi >= 0.0)) continue;
      // g d >= need.lo > 0, that is (-g) d <= -need.lo, or g d <= need.hi < 0, for some g in G_i.
      interval* part = left_out != nullptr ? &(*left_out)[i] : nullptr;
      if (!(need.lo > 0.0 ? keep_pieces(side, c[i], -need.lo, -g.lo, -g.hi, part)
                          : keep_pieces(side, c[i], need.hi, g.hi, g.lo, part))) {
        return false;
      }
    } else {
      const interval reach = point_interval(c[i]) + (target - rest) / g;
      if (std::isnan(reach.lo) || std::isnan(reach.hi)) continue;
      const interval cut = intersect(side, reach);
      if (cut.lo > cut.hi) return false;
      side = cut;
    }
    if (side.lo != before.lo || side.hi != before.hi) term[i] = g * (side - c[i]);
  }
  return true;
}

namespace {

// contract_to_bound's cut by one mean-value form f(c) + sum_i G_i (x_i - c_i) of a lower bound f of
// s + lambda vp (of the general formula) about the centre c: f(c) within `centre`, G_i = `slope`.
bool cut_by_form(box4& box, const std::array<double, 4>& c, const interval& centre,
                 const std::array<interval, 4>& slope, double cap, std::array<interval, 4>* left_out) {
  std::array<interval, 4> term = form_terms(box, c, slope);
  for (std::size_t i = 0; i < 4; ++i) {
    const interval& g = slope[i];
    const double room = (point_interval(cap) - point_interval(form_rest(centre, term, i).lo)).hi;
    if (std::isnan(room)) continue;
    interval& side = box.side[i];
    const interval before = side;
    if (!(g.lo > 0.0 || g.hi < 0.0)) {
      // G_i holds 0: g d <= room for some g asks d <= room / G_i.hi (d <= 0) or d >= room / G_i.lo
      // (d >= 0), which leaves out a middle part of the side when room < 0.
      if (!(room < 0.0)) continue;
      if (!keep_pieces(side, c[i], room, g.hi, g.lo, left_out != nullptr ? &(*left_out)[i] : nullptr)) return false;
    } else if (g.lo > 0.0) {  // g d <= room for some g in G: d <= room / g.lo (room >= 0) or room / g.hi
      const double d = (point_interval(room) / point_interval(room >= 0.0 ? g.lo : g.hi)).hi;
      side.hi = std::min(side.hi, (point_interval(c[i]) + point_interval(d)).hi);
    } else {  // g < 0: g d <= room asks d >= room / g, the larger of the quotients at g's ends
      const double d = (point_interval(room) / point_interval(room >= 0.0 ? g.hi : g.lo)).lo;
      side.lo = std::max(side.lo, (point_interval(c[i]) + point_interval(d)).lo);
    }
    if (!(side.lo <= side.hi)) return false;
    if (side.lo != before.lo || side.hi != before.hi) term[i] = g * (side - c[i]);
  }
  return true;
}

}  // namespace

namespace {

// The cap of contract_to_bound's forms for s <= limit (see there); none when they cut nothing.
std::optional<double> bound_cap(const box_bounds& b, const interval& slot, double lambda, double limit) {
  if (!(limit < std::numeric_limits<double>::infinity())) return std::nullopt;
  const double edge = lambda > 0.0 ? slot.hi : slot.lo;
  if (lambda != 0.0 && !std::isfinite(edge)) return std::nullopt;
  return (point_interval(limit) + (lambda != 0.0 ? lambda * point_interval(edge) : interval{0.0, 0.0}) +
          point_interval(1.0 + std::fabs(lambda)) * point_interval(b.band))
      .hi;
}

}  // namespace

bool contract_to_bound(box4& box, const box_bounds& b, const interval& slot, double lambda, double limit,
                       std::array<interval, 4>* left_out) {
  // For a point x of the box with vp in the slot, s >= phi(x) - lambda edge - (1 + |lambda|) band
  // with phi = s + lambda vp of the general formula (slot_lower_bound), and phi(x) >= rest_i.lo +
  // min over g in G_i of g (x_i - c_i), rest_i the mean-value form without its term i. So s <= limit
  // asks min g (x_i - c_i) <= cap - rest_i.lo, cap = limit + lambda edge + (1 + |lambda|) band: a
  // bound on x_i - c_i on the side where G_i keeps its sign. The same holds with s_bar <= s in
  // place of s, by the mean-value form of s_bar + lambda vp: the box is cut by both.
  const std::optional<double> cap_of = bound_cap(b, slot, lambda, limit);
  if (!cap_of) return true;
  const double cap = *cap_of;
  std::array<interval, 4> slope{}, lower_slope{};
  for (std::size_t i = 0; i < 4; ++i) {
    slope[i] = b.s_slope[i] + lambda * b.vp_slope[i];
    lower_slope[i] = b.s_bar_slope[i] + lambda * b.vp_slope[i];
  }
  // c is the centre the bounds were taken about, as for contract_to_slot.
  return cut_by_form(box, b.centre, b.s_centre + lambda * b.vp_centre, slope, cap, left_out) &&
         cut_by_form(box, b.centre, b.s_bar_centre + lambda * b.vp_centre, lower_slope, cap, left_out);
}

namespace {

// The multiplier's part of slot_lower_bound: for vp <= hi and lambda > 0, s >= s + lambda (vp - hi);
// for vp >= lo and lambda < 0, s >= s + lambda (vp - lo). Here s + lambda vp is the general
// formula's, enclosed by its own mean-value form and from below by that of s_bar + lambda vp (or cut
// by the natural enclosure), plus (1 + lambda) times the band's shift of the moment, and, in the
// zero-coefficient band, -lambda times a skipped correction (vp only, at most small_case_shift per
// component).
double multiplier_bound(const box_bounds& b, const interval& slot, double lambda) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // s >= s_bar, so the mean-value form of s_bar + lambda vp bounds phi from below too.
  const interval centres[2] = {b.s_centre, b.s_bar_centre};
  const std::array<interval, 4>* slopes[2] = {&b.s_slope, &b.s_bar_slope};
  double lows[2];
  multiplier_form_lows(2, centres, slopes, b.vp_centre, b.vp_slope, lambda, b.offset, lows);
  double phi_lo = lows[0];
  if (lows[1] > phi_lo && lows[1] < infinity) phi_lo = lows[1];
  const interval natural = b.s + lambda * b.vp;
  const double edge = lambda > 0.0 ? slot.hi : slot.lo;
  const interval moved = point_interval(std::fabs(1.0 + lambda)) * point_interval(b.band) +
                         point_interval(std::fabs(lambda)) * point_interval(2.0 * small_case_shift);
  const interval bound = interval{std::max(phi_lo, natural.lo), infinity} - lambda * point_interval(edge) - moved;
  return bound.lo;
}

// Near the diagonal: s >= sum_i r_i y_i with sum_i y_i >= 1/12 - hi (frontier_terms.hpp), for the
// general formula; the special cases move vp and s by at most `band` each. The least of
// sum_i r_i.lo y_i over y_i in its enclosure takes every y_i at its lower end, then fills what the
// constraint still needs from the component of smaller ratio first; if even the upper ends cannot
// meet it, no point of the box is in the slot. Rounded so that the bound only falls.
double ratio_bound(const box_bounds& b, const interval& slot) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const interval need = rational(1.0, 12.0, interval{}) - point_interval(slot.hi) - point_interval(b.band);
  if (!(need.lo > 0.0 && b.ratio[0].lo >= 0.0 && b.ratio[1].lo >= 0.0)) return -infinity;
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
  return (s_part - point_interval(b.band)).lo;
}

// slot_lower_bound without a multiplier: the enclosure of s, the band's shared shift against the
// slot's lower edge, and the ratio bound.
double plain_bound(const box_bounds& b, const interval& slot) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (!(b.vp.hi >= slot.lo && b.vp.lo <= slot.hi) || b.s.lo > b.s.hi) return infinity;
  double best = b.s.lo;
  // The special cases move s and vp by the same shift D, so a point with vp in the slot has
  // D >= lo - vp_general.hi (less a skipped correction, vp only) and s >= s_general.lo + D.
  if (b.band > 0.0 && std::isfinite(slot.lo)) {
    const double reach = (point_interval(slot.lo) - point_interval(b.vp_general.hi) -
                          point_interval(2.0 * small_case_shift)).lo;
    best = std::max(best, (point_interval(b.s_general.lo) + point_interval(std::max(b.band_shift.lo, reach))).lo);
  }
  return std::max(best, ratio_bound(b, slot));
}

}  // namespace

double slot_lower_bound(const box_bounds& b, const interval& slot, double lambda) {
  const double plain = plain_bound(b, slot);
  if (plain == std::numeric_limits<double>::infinity() || lambda == 0.0) return plain;
  return std::max(plain, multiplier_bound(b, slot, lambda));
}

double ratio_lower_bound(const box_bounds& b, const interval& slot) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (!(b.vp.hi >= slot.lo && b.vp.lo <= slot.hi) || b.s.lo > b.s.hi) return infinity;
  return ratio_bound(b, slot);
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
