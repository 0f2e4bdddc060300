#pragma once

// The model's s (at its best gamma) and vp as smooth functions of (a_0, b_0, beta_0, beta_1), in a
// form that stays well conditioned everywhere, written once for doubles, intervals and their
// gradients.
//
// The form. For one component write x = a^2, y = b^2, m = (x + y) / 2, e = (x - y) / (x + y) in
// [-1, 1], q = (beta - 1/2)^2, rho = beta (1 - beta) = 1/4 - q and c = 1 - 6 rho = 6 q - 1/2. With
// ln(x / y) = 2 atanh(e) the general moment formula is exactly
//   P = m (1/3 + (beta - 1/2) e + c e^2 F(e)),  F(e) = 2 sum_{j>=1} e^(2j-2) / ((2j-1)(2j+1)(2j+3)),
// whose closed form is F(e) = (5/12 - 1/(4 e^2) + (1 - e^2)^2 atanh(e) / (4 e^3)) / e^2; at e = -1
// and e = 1 it gives the moment's a = 0 and b = 0 values, at e = 0 the equal-coefficient value. The
// correction is C = m (1 + e (2 beta - 1))^2 / 4, and the mixing terms' sum over gamma is
// K + alpha cos t + beta' sin t (gamma = (1 + cos t) / 2, t in [0, pi]) with beta' >= 0, whose
// maximum is K + R, R = sqrt(alpha^2 + beta'^2). Since m_0 + m_1 = 1 for both pairings,
//   vp = 1/12 + sum_i m_i e_i^2 (q_i (6 F_i - 1) - F_i / 2),
//   s  = 1/6 + sum_i m_i c_i e_i^2 F_i - R / 3   (the smallest s over gamma in [0, 1]),
//   alpha = m_0 (beta_0 - 1/2) + m_1 (beta_1 - 1/2) (direct) or m_0 (beta_0 - 1/2) - m_1 (beta_1 - 1/2)
//   (crossed), beta' = a_0 b_0 sqrt(rho_0) + a_1 b_1 sqrt(rho_1), a_1 b_1 = sqrt((1 - x_0)(1 - y_0)).
// The search runs in the angles a_0 = sin theta_a, b_0 = sin theta_b, where all of this is smooth.
// By the triangle inequality R <= sum_i m_i sqrt(1/4 - e_i^2 rho_i), so
//   s >= s_bar = sum_i m_i e_i^2 (rho_i / (3 (1/2 + sqrt(1/4 - e_i^2 rho_i))) + c_i F_i) >= 0,
// the form whose interval extension is tight near the diagonal a = b, where vp reaches 1/12 and s 0.
// There 1/12 - vp = sum_i m_i e_i^2 p_i with p_i = F_i / 2 - q_i (6 F_i - 1) >= 1/15 (as 6 F <= 1), so
// vp <= hi < 1/12 gives s >= s_bar = sum_i r_i y_i with r_i = g_i / p_i (g_i the bracket of s_bar) and
// y_i = m_i e_i^2 p_i, sum_i y_i >= 1/12 - hi: over a box, a two-variable linear programme in the y_i,
// exact where both ratios are equal and the two terms of R are parallel.
// F is even and increasing in |e| from 2/15 to 1/6, and F' is odd and increasing; both are evaluated
// by their series for |e| <= 0.6 and by their closed forms beyond.

#include <array>
#include <cmath>

#include "frontier/interval.hpp"
#include "frontier/quarter_turn.hpp"

namespace vpscan {

// Square of a double.
inline double sqr(double x) { return x * x; }

// F(t) (the function above) at t in [0, 1] in doubles: series to 1e-18, closed form beyond 0.6.
double series_f(double t);
// F'(t) at t in [0, 1] in doubles.
double series_f_prime(double t);
// Enclosure of F over e, e within [-1, 1] (F is even and increasing in |e|).
interval series_f(const interval& e);
// Enclosure of F' over e, e within [-1, 1] (F' is odd and increasing).
interval series_f_prime(const interval& e);

// A value and its gradient in the four coordinates (a_0, b_0, beta_0, beta_1); S is double or interval.
template <class S>
struct dual4 {
  S v;
  std::array<S, 4> d;
};

// An exact double as a scalar of the type of `like`.
inline double lift(double x, double) { return x; }
inline interval lift(double x, const interval&) { return point_interval(x); }

// Coordinate k of a box or point as a dual: its value and the unit gradient.
template <class S>
dual4<S> coordinate(const S& value, int k) {
  dual4<S> r{value, {}};
  for (int i = 0; i < 4; ++i) r.d[static_cast<std::size_t>(i)] = lift(i == k ? 1.0 : 0.0, value);
  return r;
}

// The rational n / d (exact small integers) as a double, as an enclosing interval or as a constant dual.
inline double rational(double n, double d, double) { return n / d; }
inline interval rational(double n, double d, const interval&) { return point_interval(n) / point_interval(d); }
template <class S>
dual4<S> rational(double n, double d, const dual4<S>& like) {
  dual4<S> r{rational(n, d, like.v), {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = lift(0.0, like.v);
  return r;
}

// Whether a gradient component is exactly zero: the quantity does not depend on that coordinate.
// Most pieces of the figures depend on one or two of the four, so their duals keep such zeros
// exact (a sum or product with them needs no rounding), and an interval gradient stays as tight
// and as cheap as its dependence allows. Doubles are never tested, so their duals keep every bit.
inline constexpr bool exact_zero(double) { return false; }
inline bool exact_zero(const interval& x) { return x.lo == 0.0 && x.hi == 0.0; }

template <class S>
dual4<S> operator+(const dual4<S>& a, const dual4<S>& b) {
  dual4<S> r{a.v + b.v, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    r.d[i] = exact_zero(a.d[i]) ? b.d[i] : exact_zero(b.d[i]) ? a.d[i] : a.d[i] + b.d[i];
  }
  return r;
}
template <class S>
dual4<S> operator-(const dual4<S>& a, const dual4<S>& b) {
  dual4<S> r{a.v - b.v, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    r.d[i] = exact_zero(b.d[i]) ? a.d[i] : exact_zero(a.d[i]) ? -b.d[i] : a.d[i] - b.d[i];
  }
  return r;
}
template <class S>
dual4<S> operator*(const dual4<S>& a, const dual4<S>& b) {
  dual4<S> r{a.v * b.v, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    if (exact_zero(a.d[i])) {
      r.d[i] = exact_zero(b.d[i]) ? a.d[i] : a.v * b.d[i];
    } else {
      r.d[i] = exact_zero(b.d[i]) ? a.d[i] * b.v : a.d[i] * b.v + a.v * b.d[i];
    }
  }
  return r;
}
template <class S>
dual4<S> operator/(const dual4<S>& a, const dual4<S>& b) {
  const S q = a.v / b.v;
  dual4<S> r{q, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    if (exact_zero(a.d[i]) && exact_zero(b.d[i])) {
      r.d[i] = a.d[i];
    } else {
      r.d[i] = (exact_zero(b.d[i]) ? a.d[i] : exact_zero(a.d[i]) ? -(q * b.d[i]) : a.d[i] - q * b.d[i]) / b.v;
    }
  }
  return r;
}
template <class S>
dual4<S> operator+(double a, const dual4<S>& b) {
  return {a + b.v, b.d};
}
template <class S>
dual4<S> operator-(double a, const dual4<S>& b) {
  dual4<S> r{a - b.v, {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = -b.d[i];
  return r;
}
template <class S>
dual4<S> operator-(const dual4<S>& a, double b) {
  return {a.v - b, a.d};
}
template <class S>
dual4<S> operator*(double a, const dual4<S>& b) {
  dual4<S> r{a * b.v, {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = a * b.d[i];
  return r;
}
template <class S>
dual4<S> sqr(const dual4<S>& a) {
  dual4<S> r{sqr(a.v), {}};
  const S twice = 2.0 * a.v;
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = twice * a.d[i];
  return r;
}
template <class S>
dual4<S> sqrt(const dual4<S>& a) {
  using std::sqrt;
  const S root = sqrt(a.v);
  dual4<S> r{root, {}};
  const S twice = 2.0 * root;
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = exact_zero(a.d[i]) ? a.d[i] : a.d[i] / twice;
  return r;
}

// Clamps a quotient known to lie in [-1, 1] in exact arithmetic to that range.
inline double unit_clamp(double x) { return std::isnan(x) ? 0.0 : std::fmax(-1.0, std::fmin(1.0, x)); }
inline interval unit_clamp(const interval& x) {
  const interval r = intersect(x, {-1.0, 1.0});
  return r.lo <= r.hi ? r : interval{-1.0, 1.0};
}
template <class S>
dual4<S> unit_clamp(const dual4<S>& x) {
  return {unit_clamp(x.v), x.d};
}

// sqrt(x^2 + y^2), with the gradient (x / R) x' + (y / R) y' whose factors lie in [-1, 1].
inline double hypot_of(double x, double y) { return std::sqrt(x * x + y * y); }
inline interval hypot_of(const interval& x, const interval& y) { return sqrt(sqr(x) + sqr(y)); }
inline double unit_ratio(double x, double r) { return r > 0.0 ? x / r : 0.0; }
inline interval unit_ratio(const interval& x, const interval& r) { return unit_clamp(x / r); }
template <class S>
dual4<S> hypot_of(const dual4<S>& x, const dual4<S>& y) {
  const S r = hypot_of(x.v, y.v);
  const S cx = unit_ratio(x.v, r), cy = unit_ratio(y.v, r);
  dual4<S> out{r, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    out.d[i] = exact_zero(x.d[i]) ? cy * y.d[i] : exact_zero(y.d[i]) ? cx * x.d[i] : cx * x.d[i] + cy * y.d[i];
  }
  return out;
}

// Sine and cosine of an angle in [0, pi/2] (a larger double counts as pi/2): doubles, enclosing
// intervals (sin rises and cos falls there; proven_sin and proven_cos of elementary_enclosures.hpp)
// and duals.
inline double sin_quarter(double t) { return std::sin(std::fmin(t, quarter_turn)); }
inline double cos_quarter(double t) { return t > quarter_turn ? 0.0 : std::cos(t); }
interval sin_quarter(const interval& t);
interval cos_quarter(const interval& t);
template <class S>
dual4<S> sin_quarter(const dual4<S>& t) {
  const S c = cos_quarter(t.v);
  dual4<S> r{sin_quarter(t.v), {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = c * t.d[i];
  return r;
}
template <class S>
dual4<S> cos_quarter(const dual4<S>& t) {
  const S sn = sin_quarter(t.v);
  dual4<S> r{cos_quarter(t.v), {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = -(sn * t.d[i]);
  return r;
}

// F of a dual e: value F(e), gradient F'(e) e'.
template <class S>
dual4<S> series_f(const dual4<S>& e) {
  const S slope = series_f_prime(e.v);
  dual4<S> r{series_f(e.v), {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = slope * e.d[i];
  return r;
}

// The figures of a point or box: s at the best gamma, its lower form s_bar (see above), and vp.
template <class T>
struct frontier_values {
  T s;
  T s_bar;
  T vp;
  T ratio0, ratio1;  // per component, (its share of s_bar) / (its share of 1/12 - vp); see below
  T share0, share1;  // per component, its share m_i e_i^2 p_i of 1/12 - vp
};

// The figures from the angles theta_a, theta_b in [0, pi/2] with a_0 = sin theta_a, b_0 = sin theta_b
// (given as their sines and cosines, so a_1 b_1 = cos theta_a cos theta_b for both pairings), and
// beta_0, beta_1; T is double, interval or a dual4 of either. Real arithmetic of the model's general
// formula extended by continuity. In these coordinates every piece but e is smooth up to the box's
// faces, so mean-value forms stay finite where a_1 or b_1 vanishes.
template <class T>
frontier_values<T> frontier_figures(const T& sa, const T& ca, const T& sb, const T& cb, const T& beta0, const T& beta1,
                                    bool crossed) {
  using std::sqrt;
  const T x = sqr(sa), y = sqr(sb);
  const T sum0 = x + y, sum1 = sqr(ca) + sqr(cb);  // a_1^2 + b_1^2 for both pairings
  const T m0 = 0.5 * sum0, m1 = 0.5 * sum1;
  const T diff = x - y;
  const T e0 = unit_clamp(diff / sum0), e1 = unit_clamp(diff / sum1);  // |e_1| is the same for both pairings
  const T h0 = beta0 - 0.5, h1 = beta1 - 0.5;
  const T q0 = sqr(h0), q1 = sqr(h1);
  const T rho0 = 0.25 - q0, rho1 = 0.25 - q1;
  const T c0 = 6.0 * q0 - 0.5, c1 = 6.0 * q1 - 0.5;
  const T e0_sq = sqr(e0), e1_sq = sqr(e1);
  const T w0 = m0 * e0_sq, w1 = m1 * e1_sq;  // m_i e_i^2
  const T f0 = series_f(e0), f1 = series_f(e1);
  const T cf0 = c0 * f0, cf1 = c1 * f1;
  const T twelfth = rational(1.0, 12.0, sa), sixth = rational(1.0, 6.0, sa), third = rational(1.0, 3.0, sa);
  const T p0 = 0.5 * f0 - q0 * (6.0 * f0 - 1.0), p1 = 0.5 * f1 - q1 * (6.0 * f1 - 1.0);  // >= 1/15
  const T y0 = w0 * p0, y1 = w1 * p1;
  // vp = 1/12 + sum_i w_i (q_i (6 F_i - 1) - F_i / 2) = 1/12 - (y_0 + y_1): the same bits, as a - b =
  // -(b - a), x (-y) = -(x y) and (-a) + (-b) = -(a + b) hold exactly, in doubles rounded to nearest
  // and in intervals.
  const T vp = twelfth - (y0 + y1);
  const T alpha = crossed ? m0 * h0 - m1 * h1 : m0 * h0 + m1 * h1;
  const T beta_sin = sa * sb * sqrt(rho0) + ca * cb * sqrt(rho1);
  const T r = hypot_of(alpha, beta_sin);
  const T s = sixth + (w0 * cf0 + w1 * cf1) - third * r;
  const T g0 = third * rho0 / (0.5 + sqrt(0.25 - e0_sq * rho0)) + cf0;
  const T g1 = third * rho1 / (0.5 + sqrt(0.25 - e1_sq * rho1)) + cf1;
  return {s, w0 * g0 + w1 * g1, vp, g0 / p0, g1 / p1, y0, y1};
}

// The figures at (a_0, b_0, beta_0, beta_1) in doubles, with a_1 b_1 from the completed coefficients.
inline frontier_values<double> frontier_figures_at(double a0, double b0, double beta0, double beta1, bool crossed) {
  return frontier_figures(a0, std::sqrt(1.0 - a0 * a0), b0, std::sqrt(1.0 - b0 * b0), beta0, beta1, crossed);
}

}  // namespace vpscan
