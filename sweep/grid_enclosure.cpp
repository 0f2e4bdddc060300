#include "sweep/grid_enclosure.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <vector>

#include "frontier/interval.hpp"
#include "model/figures.hpp"
#include "model/accurate_moment.hpp"
#include "model/moment.hpp"
#include "sweep/kernels/component_columns.hpp"

// Why these intervals hold the computed values. Every operation of interval.hpp returns the bounds
// of the exact result over its operands' intervals, rounded to nearest and moved one double outward.
// Round to nearest is monotone, so for operands x in X and y in Y the computed fl(x op y) lies
// between the rounded extreme exact results, which those bounds hold. By induction over the
// operations, an expression evaluated here in the model's own order of operations, on intervals
// that hold the computed inputs, holds the computed result of every grid point whose inputs lie in
// them: no margin for the evaluation's rounding is needed, where it cancels (near a = b) the interval
// is merely wide. (It holds the exact real result too, which the accurate moment's bound uses.) The
// C library's log is the one operation that is not correctly rounded; glibc documents it within one
// ulp, so its interval moves four doubles outward. The moment's case tests are decided on intervals
// too: every case some point of the box may take is enclosed, and the results are joined.
//
// The block filter's bound (fast_sweep.cpp, component_columns.cpp) is the exact real expression
// bound0 + bound1 - sqrt((cos0 + cos1)^2 + (sin0 + sin1)^2) / 3 of a block's computed columns, below
// every computed s of its points by more than their rounding; its interval here, taken on intervals
// that hold the computed columns, is therefore below every computed s of the box.

namespace vpscan {

namespace {

interval log_of(const interval& x) {
  if (!(x.lo > 0.0)) return entire_interval();
  double lo = std::log(x.lo), hi = std::log(x.hi);
  for (int k = 0; k < 4; ++k) lo = next_down(lo), hi = next_up(hi);
  return {lo, hi};
}

bool finite(const interval& x) { return std::isfinite(x.lo) && std::isfinite(x.hi); }

constexpr double unit_roundoff = 0x1p-53;

// The exact quadratic q0 + q1 beta + q2 beta^2 of the general formula
//   sum / D2t + (1 - 6 beta (1 - beta)) W L,
//   sum = a6 beta^2 + b6 (1 - beta)^2 + A beta (4 - 7 beta) + Bc (1 - beta) (7 beta - 3),
// with A = a4 b2 and Bc = a2 b4, expanded in beta.
struct quadratic {
  interval q0, q1, q2;
};

quadratic general_quadratic(const interval& a2, const interval& a4, const interval& a6, const interval& b2,
                            const interval& b4, const interval& b6, const interval& d2_twice, const interval& w,
                            const interval& log_ab) {
  const interval big_a = a4 * b2, big_b = a2 * b4, wl = w * log_ab;
  return {(b6 - 3.0 * big_b) / d2_twice + wl, (4.0 * big_a + 10.0 * big_b - 2.0 * b6) / d2_twice - 6.0 * wl,
          (a6 + b6 - 7.0 * big_a - 7.0 * big_b) / d2_twice + 6.0 * wl};
}

grid_enclosure::quadratic_terms terms_of(const quadratic& q) {
  return {{q.q0.lo, q.q1.lo, q.q2.lo}, {q.q0.hi, q.q1.hi, q.q2.hi}, 0.0};
}

quadratic quadratic_of(const grid_enclosure::quadratic_terms& t) {
  return {{t.lo[0], t.hi[0]}, {t.lo[1], t.hi[1]}, {t.lo[2], t.hi[2]}};
}

// An upper bound of |q0| + |q1| + |q2|, and so of the quadratic over [0, 1].
double largest_of(const grid_enclosure::quadratic_terms& t) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) sum = next_up(sum + std::max(-t.lo[k], t.hi[k]));
  return sum;
}

// Upper bound of x, moved up by a relative 1e-9 (far more than the rounding of the few operations
// that computed it).
double up(double x) { return next_up(x * (1.0 + 1e-9)); }

// The strict moment of (a, b) as the sweep computes it (moment_basis_of, moment_at): the exact
// quadratic on the basis's doubles, and a bound of the evaluation's rounding over beta in [0, 1].
// Every operation of moment_from_basis rounds with relative error at most u, so the computed value
// is the exact expression on the same doubles with each of its monomials (as the expression tree
// spells them) multiplied by some (1 + theta), |theta| <= gamma_8 = 8u / (1 - 8u): no path of the
// tree has more than eight operations. The error is thus at most gamma_8 times the expression with
// every value made absolute and every difference made a sum, which over beta in [0, 1] is at most
// the bound below; it takes 16u, twice gamma_8.
grid_enclosure::unit_component strict_component(double a, double b) {
  grid_enclosure::unit_component u{};
  const moment_basis m = moment_basis_of(a, b);
  const auto set = [&u](const interval& q0, const interval& q1, const interval& q2) {
    u.moment = terms_of({q0, q1, q2});
  };
  switch (m.kind) {
    case moment_case::a_zero: {  // ((beta - 1)(beta - 1)) h: three operations, |.| at most 4 h
      const interval h = point_interval(m.half_square);
      set(h, -2.0 * h, h);
      u.moment.err = up(16.0 * unit_roundoff * 4.0 * m.half_square);
      return u;
    }
    case moment_case::b_zero: {  // (beta beta) h
      const interval h = point_interval(m.half_square);
      set(point_interval(0.0), point_interval(0.0), h);
      u.moment.err = up(16.0 * unit_roundoff * m.half_square);
      return u;
    }
    case moment_case::equal:  // a constant, computed once
      set(point_interval(m.a2 * one_third), point_interval(0.0), point_interval(0.0));
      u.moment.err = 0.0;
      return u;
    case moment_case::general:
      break;
  }
  const quadratic q = general_quadratic(point_interval(m.a2), point_interval(m.a4), point_interval(m.a6),
                                        point_interval(m.b2), point_interval(m.b4), point_interval(m.b6),
                                        point_interval(m.d2_twice), point_interval(m.w_ab), point_interval(m.log_ab));
  set(q.q0, q.q1, q.q2);
  const double big_a = up(m.a4 * m.b2), big_b = up(m.a2 * m.b4);
  const double absolute = up(up(up(m.a6 + 4.0 * m.b6 + 11.0 * big_a + 20.0 * big_b) / m.d2_twice) +
                             up(13.0 * std::fabs(m.w_ab) * std::fabs(m.log_ab)));
  u.moment.err = up(16.0 * unit_roundoff * absolute);
  return u;
}

// The accurate moment of (a, b): in its strict zone (and cases 1 to 3) the strict evaluation bit for
// bit; elsewhere within 1e-14 relative of the exact moment of the same doubles
// (accurate_moment.cpp), whose quadratic is enclosed here from a and b themselves; twice that is taken.
grid_enclosure::unit_component accurate_component(double a, double b) {
  if (accurate_basis_of(a, b).zone == accurate_zone::strict) return strict_component(a, b);
  grid_enclosure::unit_component u{};
  const interval ia = point_interval(a), ib = point_interval(b);
  const interval a2 = ia * ia, a4 = sqr(a2), a6 = a2 * a4, b2 = ib * ib, b4 = sqr(b2), b6 = b2 * b4;
  const interval d = a2 - b2, d2 = sqr(d);
  const quadratic q = general_quadratic(a2, a4, a6, b2, b4, b6, d2 + d2, ((a4 + a4) * b4) / (d * d2), log_of(ia / ib));
  u.moment = terms_of(q);
  u.moment.err = up(2e-14 * largest_of(u.moment));
  return u;
}

using component_enclosure = grid_enclosure::component_box;

// The quadratic's values over the weights of `beta`, about their middle m:
// q(m) + (beta - m) (q1 + q2 (beta + m)), widened by its error bound.
interval quadratic_over(const grid_enclosure::quadratic_terms& t, const interval& beta) {
  const quadratic q = quadratic_of(t);
  const interval m = point_interval(0.5 * (beta.lo + beta.hi));
  const interval centre = q.q0 + m * (q.q1 + q.q2 * m);
  const interval value = centre + (beta - m) * (q.q1 + q.q2 * (beta + m));
  return {next_down(value.lo - t.err), next_up(value.hi + t.err)};
}

// One component's columns over a box: its units' terms joined (lo holds the least of each field, hi
// the largest, and the largest error bound), the weights' terms (value, sqrt_mix, one_minus) as
// intervals.
component_enclosure enclose_component(const grid_enclosure::unit_component& lo,
                                      const grid_enclosure::unit_component& hi, const interval& beta,
                                      const interval& sqrt_mix, const interval& one_minus, bool flip_cos) {
  const auto joined = [](const grid_enclosure::quadratic_terms& l, const grid_enclosure::quadratic_terms& h) {
    grid_enclosure::quadratic_terms t{};
    for (int k = 0; k < 3; ++k) t.lo[k] = l.lo[k], t.hi[k] = h.hi[k];
    t.err = h.err;
    return t;
  };
  const interval a2{lo.a2, hi.a2}, b2{lo.b2, hi.b2}, ab2{lo.ab2, hi.ab2};
  const interval a2_beta = a2 * beta, ab2_sqrt_beta = ab2 * sqrt_mix, b2_one_minus = b2 * one_minus;
  const interval margin = bound_margin * (0.5 + interval{0.0, hi.largest_moment});
  const interval bound = quadratic_over(joined(lo.bound_share, hi.bound_share), beta) - margin;
  return {quadratic_over(joined(lo.vp_share, hi.vp_share), beta), bound,
          (flip_cos ? -0.5 : 0.5) * (a2_beta - b2_one_minus), 0.5 * ab2_sqrt_beta,
          next_up(hi.largest_moment + hi.a2_plus_b2)};
}

}  // namespace

grid_enclosure::grid_enclosure(const sweep_settings& settings, const sweep_axes& axes)
    : settings_(settings), axes_(axes) {}

grid_enclosure::unit_component grid_enclosure::component_of(std::uint32_t i0, std::uint32_t i1, int component) const {
  double a = axes_.a_0[i0], b = axes_.b_0[i1];
  if (component == 1) {
    const double a1 = completed_coefficient(settings_.crossed ? b : a);
    const double b1 = completed_coefficient(settings_.crossed ? a : b);
    a = a1, b = b1;
  }
  unit_component u = settings_.moment == moment_mode::strict ? strict_component(a, b) : accurate_component(a, b);
  const coefficient_terms c = coefficient_terms_of(a, b);
  u.a2 = c.a2, u.b2 = c.b2, u.ab2 = c.ab2, u.a2_plus_b2 = c.a2 + c.b2;
  u.has_correction = has_correction(a, b);
  u.largest_moment = up(largest_of(u.moment) + u.moment.err);
  // X = A + B = b2 + (a2 - b2) beta exactly (1 - beta exact); computed with three roundings
  // (1 - beta, b2 (1 - beta), the sum; a2 beta), so within 16u (a2 + 2 b2) of it, the expression
  // with differences made sums being at most a2 + 2 b2.
  const quadratic q = quadratic_of(u.moment);
  const interval ia2 = point_interval(c.a2), ib2 = point_interval(c.b2), slope = ia2 - ib2;
  const double x_size = up(c.a2 + 2.0 * c.b2);
  // C = ((X X) 0.5) / S, S the computed a2 + b2: exactly (b2^2 + 2 b2 (a2 - b2) beta + (a2 - b2)^2
  // beta^2) / (2 S) on exact X; its five roundings, as for the moment, stay within 16u of
  // (a2 + 2 b2)^2 / (2 S). Without a correction C is exactly 0.
  quadratic cq{point_interval(0.0), point_interval(0.0), point_interval(0.0)};
  double c_err = 0.0;
  if (u.has_correction) {
    const interval twice_s = 2.0 * point_interval(u.a2_plus_b2);
    cq = {sqr(ib2) / twice_s, (2.0 * ib2 * slope) / twice_s, sqr(slope) / twice_s};
    c_err = up(16.0 * unit_roundoff * up(x_size * x_size / u.a2_plus_b2));
  }
  // vp's share: (0 + P) - C, one more rounding of at most u (|P| + |C|), |C| <= S.
  u.vp_share = terms_of({q.q0 - cq.q0, q.q1 - cq.q1, q.q2 - cq.q2});
  u.vp_share.err = up(u.moment.err + c_err + 2.0 * unit_roundoff * (u.largest_moment + u.a2_plus_b2));
  // The bound's share before its margin: P - 0.5 X, whose rounding (X's, 0.5 X's, the difference)
  // is within 16u (|P| + X_size + 1); the margin's own product and the last difference are taken by
  // the interval of the margin and another 16u of the same size.
  u.bound_share = terms_of({q.q0 - 0.5 * ib2, q.q1 - 0.5 * slope, q.q2});
  u.bound_share.err = up(u.moment.err + 32.0 * unit_roundoff * (u.largest_moment + x_size + 1.0));
  return u;
}

void grid_enclosure::prepare(const index_box& tile) {
  tile_ = tile;
  units_.clear();
  for (std::uint32_t i0 = tile.lo[0]; i0 <= tile.hi[0]; ++i0) {
    for (std::uint32_t i1 = tile.lo[1]; i1 <= tile.hi[1]; ++i1) {
      units_.push_back(component_of(i0, i1, 0));
      units_.push_back(component_of(i0, i1, 1));
    }
  }
}

grid_enclosure::joined_units grid_enclosure::join(const index_box& box) const {
  joined_units joined{};
  unit_component* lo = joined.lo;
  unit_component* hi = joined.hi;
  const std::uint32_t width = tile_.hi[1] - tile_.lo[1] + 1;
  bool first = true;
  for (std::uint32_t i0 = box.lo[0]; i0 <= box.hi[0]; ++i0) {
    for (std::uint32_t i1 = box.lo[1]; i1 <= box.hi[1]; ++i1) {
      const std::size_t at = 2 * (std::size_t{i0 - tile_.lo[0]} * width + (i1 - tile_.lo[1]));
      for (std::size_t k = 0; k < 2; ++k) {
        const unit_component& u = units_[at + k];
        if (first) {
          lo[k] = hi[k] = u;
          continue;
        }
        unit_component& l = lo[k];
        unit_component& h = hi[k];
        for (auto [lt, ht, ut] :
             {std::tuple{&l.moment, &h.moment, &u.moment}, std::tuple{&l.vp_share, &h.vp_share, &u.vp_share},
              std::tuple{&l.bound_share, &h.bound_share, &u.bound_share}}) {
          for (int j = 0; j < 3; ++j)
            lt->lo[j] = std::min(lt->lo[j], ut->lo[j]), ht->hi[j] = std::max(ht->hi[j], ut->hi[j]);
          ht->err = std::max(ht->err, ut->err);
        }
        h.largest_moment = std::max(h.largest_moment, u.largest_moment);
        l.a2 = std::min(l.a2, u.a2), h.a2 = std::max(h.a2, u.a2);
        l.b2 = std::min(l.b2, u.b2), h.b2 = std::max(h.b2, u.b2);
        l.ab2 = std::min(l.ab2, u.ab2), h.ab2 = std::max(h.ab2, u.ab2);
        l.a2_plus_b2 = std::min(l.a2_plus_b2, u.a2_plus_b2), h.a2_plus_b2 = std::max(h.a2_plus_b2, u.a2_plus_b2);
      }
      first = false;
    }
  }
  return joined;
}

std::array<double, 2> grid_enclosure::range_of(const quadratic_terms& terms, double beta_lo, double beta_hi) {
  const interval value = quadratic_over(terms, {beta_lo, beta_hi});
  return {value.lo, value.hi};
}

grid_enclosure::component_box grid_enclosure::enclose_component(const index_box& box, const joined_units& units,
                                                                int component) const {
  // The weights' terms as the axes compute them (fraction_terms_of): 1 - beta, sqrt(beta (1 - beta)).
  const std::size_t k = component == 0 ? 2 : 3;
  const fraction_column& w = component == 0 ? axes_.beta_0 : axes_.beta_1;
  const interval beta{w.value[box.lo[k]], w.value[box.hi[k]]};
  const interval one_minus = 1.0 - beta;
  const auto c = static_cast<std::size_t>(component);
  return vpscan::enclose_component(units.lo[c], units.hi[c], beta, sqrt(beta * one_minus), one_minus,
                                   component == 1 && settings_.crossed);
}

box_enclosure grid_enclosure::combine(const component_box& c0, const component_box& c1) const {
  const interval bound_share0 = c0.bound + one_third;
  // vp = ((0 + P_0) - C_0 + P_1) - C_1: the two shares' sum, and two more roundings.
  const interval sum = c0.vp_share + c1.vp_share;
  const double vp_err = 4.0 * unit_roundoff * next_up(c0.vp_size + c1.vp_size);
  const interval vp{next_down(sum.lo - vp_err), next_up(sum.hi + vp_err)};
  const slot_window window = slot_window_of(settings_);
  const interval position = (vp - window.lo) * window.scale + 0.5;
  const interval low =
      (bound_share0 + c1.bound) - sqrt(sqr(c0.cos_term + c1.cos_term) + sqr(c0.sin_term + c1.sin_term)) / 3.0;
  box_enclosure out;
  out.finite = finite(low) && finite(position);
  out.s_low = low.lo;
  out.position_lo = position.lo;
  out.position_hi = position.hi;
  return out;
}

}  // namespace vpscan
