#include "frontier/mpfr_enclosure.hpp"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "frontier/search_tuning.hpp"
#include "model/moment.hpp"

// The model in exact real arithmetic, written again. For one component with x = a^2, y = b^2,
// u = x - y, m = (x + y) / 2, e = u / (x + y), h = beta - 1/2, c = 6 h^2 - 1/2:
//   general moment  P = m / 3 + h u / 2 + c (u / 2) e F(e),
// F(e) = 2 sum_{n>=0} e^(2n) / ((2n+1)(2n+3)(2n+5)), even, increasing in |e| from 2/15 to 1/6, with
// F(e) e^2 = 5/12 - 1/(4 e^2) + (1 - e^2)^2 atanh(e) / (4 e^3); the correction
// C = (x beta + y (1 - beta))^2 / (2 (x + y)); and, with A_i = x_i beta_i, B_i = y_i (1 - beta_i),
// E_i = 2 a_i b_i sqrt(beta_i (1 - beta_i)), the smallest s over gamma_0
//   s = 1/3 + P_0 + P_1 - (K + R) / 3,  K = 3/2 sum_i (A_i + B_i),  R = sqrt(alpha^2 + beta'^2),
//   alpha = (A_0 - B_0) / 2 +- (A_1 - B_1) / 2 (minus for the crossed pairing), beta' = (E_0 + E_1) / 2,
// and vp = (P_0 - C_0) + (P_1 - C_1). As m_0 + m_1 = 1, A_i + B_i = m_i + u_i h_i, and u_1 = -u_0
// (direct) or u_0 (crossed), these are vp = 1/12 + sum_i m_i e_i^2 (c_i F_i - h_i^2) and
// s = 1/6 + sum_i m_i e_i^2 c_i F_i - R / 3 with alpha = m_0 h_0 +- m_1 h_1, beta' = a_0 b_0
// sqrt(beta_0 (1 - beta_0)) + a_1 b_1 sqrt(beta_1 (1 - beta_1)), the forms evaluated here. The
// special cases change P (s and vp alike) and, where both
// coefficients are at most default_eps_a, drop C (vp alone):
//   a or b zero: P is the general formula's limit at that coefficient 0, within 3/2 x or 3/2 y of
//   it (|dP/dx| <= 3/2), so within 2e-20 at zero_band; a dropped C is at most (x + y) / 2 <= 2e-20;
//   a and b equal (|a - b| <= equal_band): P = x t, t = 0.3333333333333333 = 1/3 - d, and the mirror
//   image (b, a, 1 - beta) of the point, which the symmetric part of the domain stands for, takes
//   y t: P - P_general = (u / 2)(1/3 - h - c F e) - x d or -(u / 2)(1/3 + h + c F e) - y d, with
//   |u| <= equal_band (a + b) there; u_1 = -u_0 (direct) or u_0 (crossed) for both at once. The
//   part stands for the images with 1 - beta (both weights) as well, which turn h to -h for both
//   components: the shift is the hull of the box's and theirs.
// Every interval operation rounds its lower end down and its upper end up; sin and cos are monotone
// on [0, pi/2] (a side ending at angle_end stands for pi/2).

namespace vpscan {

namespace {

constexpr mpfr_prec_t precision = 80;
constexpr double infinity = std::numeric_limits<double>::infinity();

// One closed interval of MPFR numbers.
class mpi {
 public:
  mpi() {
    mpfr_init2(lo_, precision);
    mpfr_init2(hi_, precision);
    mpfr_set_zero(lo_, 1);
    mpfr_set_zero(hi_, 1);
  }
  explicit mpi(double x) : mpi() {
    mpfr_set_d(lo_, x, MPFR_RNDD);
    mpfr_set_d(hi_, x, MPFR_RNDU);
  }
  mpi(double lo, double hi) : mpi() {
    mpfr_set_d(lo_, lo, MPFR_RNDD);
    mpfr_set_d(hi_, hi, MPFR_RNDU);
  }
  mpi(const mpi& o) : mpi() {
    mpfr_set(lo_, o.lo_, MPFR_RNDD);
    mpfr_set(hi_, o.hi_, MPFR_RNDU);
  }
  mpi& operator=(const mpi& o) {
    if (this != &o) {
      mpfr_set(lo_, o.lo_, MPFR_RNDD);
      mpfr_set(hi_, o.hi_, MPFR_RNDU);
    }
    return *this;
  }
  ~mpi() {
    mpfr_clear(lo_);
    mpfr_clear(hi_);
  }
  mpfr_ptr lo() { return lo_; }
  mpfr_ptr hi() { return hi_; }
  mpfr_srcptr lo() const { return lo_; }
  mpfr_srcptr hi() const { return hi_; }

  // The whole line, where nothing better is known.
  static mpi entire() {
    mpi r;
    mpfr_set_inf(r.lo_, -1);
    mpfr_set_inf(r.hi_, 1);
    return r;
  }
  bool is_nan() const { return mpfr_nan_p(lo_) != 0 || mpfr_nan_p(hi_) != 0; }
  bool is_zero() const { return mpfr_zero_p(lo_) != 0 && mpfr_zero_p(hi_) != 0; }
  bool empty() const { return mpfr_greater_p(lo_, hi_) != 0; }
  // Outward to doubles.
  interval to_interval() const {
    if (is_nan()) return entire_interval();
    return {mpfr_get_d(lo_, MPFR_RNDD), mpfr_get_d(hi_, MPFR_RNDU)};
  }

 private:
  mpfr_t lo_, hi_;
};

// n / d for exact small integers n, d.
mpi rational(long n, long d) {
  mpi r;
  mpfr_set_si(r.lo(), n, MPFR_RNDD);
  mpfr_div_si(r.lo(), r.lo(), d, MPFR_RNDD);
  mpfr_set_si(r.hi(), n, MPFR_RNDU);
  mpfr_div_si(r.hi(), r.hi(), d, MPFR_RNDU);
  return r;
}

mpi operator+(const mpi& a, const mpi& b) {
  mpi r;
  mpfr_add(r.lo(), a.lo(), b.lo(), MPFR_RNDD);
  mpfr_add(r.hi(), a.hi(), b.hi(), MPFR_RNDU);
  return r;
}
mpi operator-(const mpi& a, const mpi& b) {
  mpi r;
  mpfr_sub(r.lo(), a.lo(), b.hi(), MPFR_RNDD);
  mpfr_sub(r.hi(), a.hi(), b.lo(), MPFR_RNDU);
  return r;
}
mpi operator-(const mpi& a) {
  mpi r;
  mpfr_neg(r.lo(), a.hi(), MPFR_RNDD);
  mpfr_neg(r.hi(), a.lo(), MPFR_RNDU);
  return r;
}

// A number of the working precision for one operation's intermediate, one per thread.
mpfr_ptr scratch() {
  // At the thread's end it also frees MPFR's caches of that thread (of pi and log 2, for sin, cos
  // and atanh), which MPFR keeps until asked.
  struct holder {
    mpfr_t value;
    holder() { mpfr_init2(value, precision); }
    ~holder() {
      mpfr_clear(value);
      mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    }
  };
  thread_local holder h;
  return h.value;
}

// The smallest and largest of four corner results, each rounded its own way.
template <class Op>
mpi corners(const mpi& a, const mpi& b, Op op) {
  mpi r;
  mpfr_ptr t = scratch();
  bool first = true;
  bool nan = false;
  for (mpfr_srcptr x : {a.lo(), a.hi()}) {
    for (mpfr_srcptr y : {b.lo(), b.hi()}) {
      op(t, x, y, MPFR_RNDD);
      nan = nan || mpfr_nan_p(t) != 0;
      if (first || mpfr_less_p(t, r.lo())) mpfr_set(r.lo(), t, MPFR_RNDD);
      op(t, x, y, MPFR_RNDU);
      nan = nan || mpfr_nan_p(t) != 0;
      if (first || mpfr_greater_p(t, r.hi())) mpfr_set(r.hi(), t, MPFR_RNDU);
      first = false;
    }
  }
  return nan ? mpi::entire() : r;
}

mpi operator*(const mpi& a, const mpi& b) {
  if (a.is_zero() || b.is_zero()) return mpi(0.0);
  return corners(a, b, [](mpfr_ptr t, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t rnd) { mpfr_mul(t, x, y, rnd); });
}
mpi operator/(const mpi& a, const mpi& b) {
  if (!(mpfr_sgn(b.lo()) > 0 || mpfr_sgn(b.hi()) < 0)) return mpi::entire();
  return corners(a, b, [](mpfr_ptr t, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t rnd) { mpfr_div(t, x, y, rnd); });
}
mpi operator*(double a, const mpi& b) { return mpi(a) * b; }
mpi operator-(const mpi& a, double b) { return a - mpi(b); }

mpi sqr(const mpi& a) {
  mpi r;
  if (mpfr_sgn(a.lo()) >= 0) {
    mpfr_sqr(r.lo(), a.lo(), MPFR_RNDD);
    mpfr_sqr(r.hi(), a.hi(), MPFR_RNDU);
  } else if (mpfr_sgn(a.hi()) <= 0) {
    mpfr_sqr(r.lo(), a.hi(), MPFR_RNDD);
    mpfr_sqr(r.hi(), a.lo(), MPFR_RNDU);
  } else {
    mpfr_set_zero(r.lo(), 1);
    mpfr_ptr t = scratch();
    mpfr_sqr(r.hi(), a.lo(), MPFR_RNDU);
    mpfr_sqr(t, a.hi(), MPFR_RNDU);
    mpfr_max(r.hi(), r.hi(), t, MPFR_RNDU);
  }
  return r;
}

// The root of the non-negative part (every quantity rooted here is non-negative in exact arithmetic).
mpi sqrt(const mpi& a) {
  mpi r;
  if (mpfr_sgn(a.lo()) > 0) mpfr_sqrt(r.lo(), a.lo(), MPFR_RNDD);
  if (mpfr_sgn(a.hi()) > 0) mpfr_sqrt(r.hi(), a.hi(), MPFR_RNDU);
  return r;
}

mpi hull(const mpi& a, const mpi& b) {
  mpi r = a;
  mpfr_min(r.lo(), a.lo(), b.lo(), MPFR_RNDD);
  mpfr_max(r.hi(), a.hi(), b.hi(), MPFR_RNDU);
  return r;
}
mpi intersect(const mpi& a, const mpi& b) {
  if (a.is_nan()) return b;
  if (b.is_nan()) return a;
  mpi r = a;
  mpfr_max(r.lo(), a.lo(), b.lo(), MPFR_RNDD);
  mpfr_min(r.hi(), a.hi(), b.hi(), MPFR_RNDU);
  return r;
}

// Clamps an enclosure of a quantity within [-1, 1] to that range.
mpi unit_clamp(const mpi& x) {
  const mpi r = intersect(x, mpi(-1.0, 1.0));
  return r.empty() ? mpi(-1.0, 1.0) : r;
}

// sin and cos of an angle side within [0, angle_end]; angle_end stands for pi/2.
std::pair<mpi, mpi> sin_cos(const interval& side) {
  mpi s, c;
  mpfr_t t;
  mpfr_init2(t, precision);
  mpfr_set_d(t, side.lo, MPFR_RNDN);  // exact
  mpfr_sin(s.lo(), t, MPFR_RNDD);
  mpfr_cos(c.hi(), t, MPFR_RNDU);
  mpfr_set_d(t, side.hi, MPFR_RNDN);
  mpfr_sin(s.hi(), t, MPFR_RNDU);
  mpfr_cos(c.lo(), t, MPFR_RNDD);
  mpfr_clear(t);
  if (side.hi >= angle_end) {
    mpfr_set_ui(s.hi(), 1, MPFR_RNDU);
    mpfr_set_zero(c.lo(), 1);
  }
  return {intersect(s, mpi(0.0, 1.0)), intersect(c, mpi(0.0, 1.0))};
}

// F and F' at one exact number t in [0, 1]. For t <= 1/2 the series, 60 terms and the tail, at most
// the first omitted term over 1 - t^2 (the coefficients decrease); beyond, the closed forms
// F = E / t^2, F' = E' / t^2 - 2 E / t^3 with E = 5/12 - 1/(4 t^2) + (1 - t^2)^2 A / (4 t^3),
// E' = 1/(2 t^3) + (1 - t^2) / (4 t^3) - (1 - t^2) A / t^2 - 3 (1 - t^2)^2 A / (4 t^4), A = atanh t;
// at t = 1, F = F' = 1/6.
constexpr int series_length = 60;

// The coefficients 2 / ((2n+1)(2n+3)(2n+5)) of F and 4n / ((2n+1)(2n+3)(2n+5)) of F', n <= 60,
// enclosed, one table per thread.
const std::vector<std::pair<mpi, mpi>>& series_coefficients() {
  thread_local const std::vector<std::pair<mpi, mpi>> table = [] {
    std::vector<std::pair<mpi, mpi>> c;
    for (long n = 0; n <= series_length; ++n) {
      const long j = 2 * n + 1;
      c.emplace_back(rational(2, j * (j + 2) * (j + 4)), rational(4 * n, j * (j + 2) * (j + 4)));
    }
    return c;
  }();
  return table;
}

std::pair<mpi, mpi> f_at(mpfr_srcptr t_value) {
  mpi t;
  mpfr_set(t.lo(), t_value, MPFR_RNDD);
  mpfr_set(t.hi(), t_value, MPFR_RNDU);
  if (mpfr_cmp_ui(t_value, 1) >= 0) return {rational(1, 6), rational(1, 6)};
  if (mpfr_zero_p(t_value) != 0) return {rational(2, 15), mpi(0.0)};
  if (mpfr_cmp_d(t_value, 0.5) <= 0) {
    // Terms until t^(2n) is below 2^-110, far below the precision (F >= 2/15), at most 60.
    const std::vector<std::pair<mpi, mpi>>& c = series_coefficients();
    const mpi z = sqr(t);
    mpi f(0.0), fp(0.0), even(1.0), odd = t;  // even = t^(2n), odd = t^(2n-1) (n >= 1)
    std::size_t n = 0;
    for (; n + 1 < c.size() && !(n > 0 && mpfr_cmp_d(even.hi(), 0x1p-110) < 0); ++n) {
      f = f + c[n].first * even;
      if (n >= 1) {
        fp = fp + c[n].second * odd;
        odd = odd * z;
      }
      even = even * z;
    }
    const mpi over = mpi(1.0) - z;
    f = f + mpi(0.0, 1.0) * (c[n].first * even / over);
    fp = fp + mpi(0.0, 1.0) * (c[n].second * odd / over);
    return {f, fp};
  }
  mpi a;
  mpfr_atanh(a.lo(), t_value, MPFR_RNDD);
  mpfr_atanh(a.hi(), t_value, MPFR_RNDU);
  const mpi t2 = sqr(t), t3 = t2 * t, t4 = t2 * t2;
  const mpi one_minus = mpi(1.0) - t2;
  const mpi e = (rational(5, 12) - mpi(1.0) / (4.0 * t2)) + sqr(one_minus) * a / (4.0 * t3);
  const mpi e_slope = ((mpi(1.0) / (2.0 * t3) + one_minus / (4.0 * t3)) - one_minus * a / t2) -
                      3.0 * sqr(one_minus) * a / (4.0 * t4);
  return {e / t2, e_slope / t2 - 2.0 * e / t3};
}

// F over e within [-1, 1] (even, increasing in |e|) and F' (odd, increasing).
mpi series_f(const mpi& e) {
  mpi magnitude_lo, magnitude_hi;
  if (mpfr_sgn(e.lo()) >= 0) {
    mpfr_set(magnitude_lo.lo(), e.lo(), MPFR_RNDD);
    mpfr_set(magnitude_hi.lo(), e.hi(), MPFR_RNDU);
  } else if (mpfr_sgn(e.hi()) <= 0) {
    mpfr_neg(magnitude_lo.lo(), e.hi(), MPFR_RNDD);
    mpfr_neg(magnitude_hi.lo(), e.lo(), MPFR_RNDU);
  } else {
    mpfr_set_zero(magnitude_lo.lo(), 1);
    mpfr_neg(magnitude_hi.lo(), e.lo(), MPFR_RNDU);
    mpfr_max(magnitude_hi.lo(), magnitude_hi.lo(), e.hi(), MPFR_RNDU);
  }
  const mpi low = f_at(magnitude_lo.lo()).first, high = f_at(magnitude_hi.lo()).first;
  mpi r;
  mpfr_set(r.lo(), low.lo(), MPFR_RNDD);
  mpfr_set(r.hi(), high.hi(), MPFR_RNDU);
  return r;
}

mpi series_f_prime(const mpi& e) {
  mpi r, t;
  if (mpfr_sgn(e.lo()) >= 0) {
    const mpi low = f_at(e.lo()).second;
    mpfr_set(r.lo(), low.lo(), MPFR_RNDD);
  } else {
    mpfr_neg(t.lo(), e.lo(), MPFR_RNDN);  // exact
    const mpi low = f_at(t.lo()).second;
    mpfr_neg(r.lo(), low.hi(), MPFR_RNDD);
  }
  if (mpfr_sgn(e.hi()) >= 0) {
    const mpi high = f_at(e.hi()).second;
    mpfr_set(r.hi(), high.hi(), MPFR_RNDU);
  } else {
    mpfr_neg(t.lo(), e.hi(), MPFR_RNDN);
    const mpi high = f_at(t.lo()).second;
    mpfr_neg(r.hi(), high.lo(), MPFR_RNDU);
  }
  return r;
}

// A value and its gradient in the box's four coordinates.
struct dual {
  mpi v;
  std::array<mpi, 4> d;
};

dual constant(const mpi& v) { return {v, {}}; }
dual operator+(const dual& a, const dual& b) {
  dual r{a.v + b.v, {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = a.d[i] + b.d[i];
  return r;
}
dual operator-(const dual& a, const dual& b) {
  dual r{a.v - b.v, {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = a.d[i] - b.d[i];
  return r;
}
dual operator*(const dual& a, const dual& b) {
  dual r{a.v * b.v, {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = a.d[i] * b.v + a.v * b.d[i];
  return r;
}
dual operator/(const dual& a, const dual& b) {
  const mpi q = a.v / b.v;
  dual r{q, {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = (a.d[i] - q * b.d[i]) / b.v;
  return r;
}
dual operator*(double a, const dual& b) { return constant(mpi(a)) * b; }
dual operator-(const dual& a, double b) { return a - constant(mpi(b)); }
dual sqr(const dual& a) {
  dual r{sqr(a.v), {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = 2.0 * a.v * a.d[i];
  return r;
}
dual sqrt(const dual& a) {
  const mpi root = sqrt(a.v);
  dual r{root, {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = a.d[i] / (2.0 * root);
  return r;
}
dual unit_clamp(const dual& a) { return {unit_clamp(a.v), a.d}; }

// Two enclosures of one quantity, as one: their intersection (for a dual, of the values, with the
// first's gradient, which encloses the same derivative).
mpi tighter(const mpi& a, const mpi& b) { return intersect(a, b); }
dual tighter(const dual& a, const dual& b) { return {intersect(a.v, b.v), a.d}; }
dual series_f(const dual& e) {
  const mpi slope = series_f_prime(e.v);
  dual r{series_f(e.v), {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = slope * e.d[i];
  return r;
}
mpi rational_like(long n, long d, const mpi&) { return rational(n, d); }
dual rational_like(long n, long d, const dual&) { return constant(rational(n, d)); }

// The general formula's s (smallest over gamma_0) and vp, from the sines and cosines of the angles,
// in the forms that sum_i m_i = 1 gives (see the top): the terms of order 1 cancel exactly, so that
// the natural enclosures stay tight where s is near 0 and vp near 1/12.
template <class T>
struct general_values {
  T s, vp, s_bar;  // s_bar <= s (the triangle inequality R <= sum_i m_i sqrt(1/4 - e_i^2 rho_i))
};

template <class T>
general_values<T> general_figures(const T& sa, const T& ca, const T& sb, const T& cb, const T& beta0, const T& beta1,
                                bool crossed) {
  struct parts {
    T m, h, vp_part, s_part, s_bar_part, cross;
  };
  const auto component = [&](const T& a, const T& b, const T& beta) {
    const T x = sqr(a), y = sqr(b);
    const T u = x - y, sum = x + y;
    const T e = unit_clamp(u / sum);
    const T h = beta - 0.5;
    const T q = sqr(h);
    const T c = 6.0 * q - 0.5;
    const T f = series_f(e);
    // m e^2, also as (sum / 2) e^2, whose enclosure keeps m e^2 >= 0 where e takes both signs.
    const T half_ue = tighter((0.5 * u) * e, (0.5 * sum) * sqr(e));
    const T rho = rational_like(1, 4, a) - q;  // beta (1 - beta)
    // c F - q = q (6 F - 1) - F / 2, whose two terms keep their signs (6 F <= 1); and the share of
    // s_bar, rho / (3 (1/2 + sqrt(1/4 - e^2 rho))) + c F.
    const T vp_part = half_ue * (q * (6.0 * f - 1.0) - 0.5 * f);
    const T bar = rho / (3.0 * (rational_like(1, 2, a) + sqrt(rational_like(1, 4, a) - sqr(e) * rho))) + c * f;
    return parts{0.5 * sum, h, vp_part, half_ue * (c * f), half_ue * bar, a * b * sqrt(rho)};
  };
  const parts k0 = component(sa, sb, beta0);
  const parts k1 = component(crossed ? cb : ca, crossed ? ca : cb, beta1);
  const T alpha = crossed ? k0.m * k0.h - k1.m * k1.h : k0.m * k0.h + k1.m * k1.h;
  const T r = sqrt(sqr(alpha) + sqr(k0.cross + k1.cross));
  const T s = (rational_like(1, 6, sa) + (k0.s_part + k1.s_part)) - rational_like(1, 3, sa) * r;
  const T vp = rational_like(1, 12, sa) + (k0.vp_part + k1.vp_part);
  return {s, vp, k0.s_bar_part + k1.s_bar_part};
}

// The case shifts over a box: of the moment (s and vp alike) and of a dropped correction (vp alone).
struct case_shifts {
  mpi moment{0.0}, correction{0.0};
};

// One component's equal-coefficient piece over the box: whether it meets the box, u there, and the
// factors 1/3 - h - c F e and 1/3 + h + c F e for u within a given range.
struct equal_piece {
  bool meets = false;
  mpi u, x, y, sum, h;
};

equal_piece equal_piece_of(const mpi& a, const mpi& b, const mpi& beta) {
  equal_piece k;
  const mpi d = a - b;
  if (mpfr_cmp_d(d.lo(), equal_band) > 0 || mpfr_cmp_d(d.hi(), -equal_band) < 0) return k;
  k.x = sqr(a);
  k.y = sqr(b);
  const mpi reach = mpi(equal_band) * (a + b);
  mpi limit;
  mpfr_neg(limit.lo(), reach.hi(), MPFR_RNDD);
  mpfr_set(limit.hi(), reach.hi(), MPFR_RNDU);
  k.u = intersect(k.x - k.y, limit);
  k.meets = !k.u.empty();
  k.sum = k.x + k.y;
  k.h = beta - 0.5;
  return k;
}

std::pair<mpi, mpi> equal_factors(const equal_piece& k, const mpi& u) {
  const mpi e = unit_clamp(u / k.sum);
  const mpi cfe = (6.0 * sqr(k.h) - 0.5) * series_f(e) * e;
  const mpi third = rational(1, 3);
  return {third - k.h - cfe, third + k.h + cfe};
}

// 1/3 - 0.3333333333333333.
mpi third_defect() { return rational(1, 3) - mpi(one_third); }

// The hull of one component's D_x and D_y over its piece.
mpi single_shift(const equal_piece& k) {
  const std::pair<mpi, mpi> f = equal_factors(k, k.u);
  const mpi half_u = 0.5 * k.u;
  const mpi dx = half_u * f.first - k.x * third_defect();
  const mpi dy = -(half_u * f.second) - k.y * third_defect();
  return hull(dx, dy);
}

case_shifts shifts_of(const mpi& a0, const mpi& b0, const mpi& a1, const mpi& b1, const mpi& beta0, const mpi& beta1,
                      bool crossed) {
  case_shifts out;
  const mpi tiny(-2e-20, 2e-20);
  for (const auto& [a, b] : {std::pair<const mpi&, const mpi&>{a0, b0}, {a1, b1}}) {
    const bool a_zero = mpfr_cmp_d(a.lo(), zero_band) <= 0, b_zero = mpfr_cmp_d(b.lo(), zero_band) <= 0;
    if (a_zero || b_zero) out.moment = out.moment + tiny;
    if (a_zero && b_zero) out.correction = out.correction + tiny;
  }
  const equal_piece k0 = equal_piece_of(a0, b0, beta0), k1 = equal_piece_of(a1, b1, beta1);
  mpi moved(0.0);
  if (k0.meets) moved = hull(moved, single_shift(k0));
  if (k1.meets) moved = hull(moved, single_shift(k1));
  if (k0.meets && k1.meets) {
    const double sign = crossed ? 1.0 : -1.0;
    const mpi u = intersect(k0.u, sign * k1.u);
    if (!u.empty()) {
      const std::pair<mpi, mpi> f0 = equal_factors(k0, u), f1 = equal_factors(k1, sign * u);
      const mpi half_u = 0.5 * u;
      const mpi dx = half_u * (f0.first + sign * f1.first) - (k0.x + k1.x) * third_defect();
      const mpi dy = -(half_u * (f0.second + sign * f1.second)) - (k0.y + k1.y) * third_defect();
      moved = hull(moved, hull(dx, dy));
    }
  }
  out.moment = out.moment + moved;
  return out;
}

// Everything the bounds need of one box.
struct box_figures {
  mpi s_general, vp_general;       // the general formula's, natural and mean-value forms intersected
  mpi s_centre, vp_centre;         // the general formula's at the centre
  std::array<mpi, 4> s_slope, vp_slope, offset;
  mpi s_bar_centre;                // s_bar <= s at the centre, and its gradient enclosures
  std::array<mpi, 4> s_bar_slope;
  case_shifts shift;
  std::array<double, 4> slope_size{};
};

box_figures figures_of(const box4& box, bool crossed) {
  box_figures out;
  std::array<dual, 4> coordinate;
  std::array<double, 4> centre{};
  for (std::size_t k = 0; k < 4; ++k) {
    coordinate[k].v = mpi(box.side[k].lo, box.side[k].hi);
    for (std::size_t i = 0; i < 4; ++i) coordinate[k].d[i] = mpi(i == k ? 1.0 : 0.0);
    centre[k] = 0.5 * box.side[k].lo + 0.5 * box.side[k].hi;
    mpi offset = coordinate[k].v - mpi(centre[k]);
    out.offset[k] = offset;
  }
  const auto angle = [&](std::size_t k) {
    const auto [s, c] = sin_cos(box.side[k]);
    dual sine{s, {}}, cosine{c, {}};
    for (std::size_t i = 0; i < 4; ++i) {
      sine.d[i] = c * coordinate[k].d[i];
      cosine.d[i] = -(s * coordinate[k].d[i]);
    }
    return std::pair{sine, cosine};
  };
  const auto [sa, ca] = angle(0);
  const auto [sb, cb] = angle(1);
  const auto [s_wide, vp_wide, s_bar_wide] = general_figures(sa, ca, sb, cb, coordinate[2], coordinate[3], crossed);
  const auto [sa_c, ca_c] = sin_cos(point_interval(centre[0]));
  const auto [sb_c, cb_c] = sin_cos(point_interval(centre[1]));
  const auto [s_c, vp_c, s_bar_c] = general_figures(sa_c, ca_c, sb_c, cb_c, mpi(centre[2]), mpi(centre[3]), crossed);
  out.s_bar_centre = s_bar_c;
  out.s_centre = s_c;
  out.vp_centre = vp_c;
  mpi s_mv = s_c, vp_mv = vp_c;
  for (std::size_t i = 0; i < 4; ++i) {
    out.s_slope[i] = s_wide.d[i];
    out.vp_slope[i] = vp_wide.d[i];
    out.s_bar_slope[i] = s_bar_wide.d[i];
    s_mv = s_mv + s_wide.d[i] * out.offset[i];
    vp_mv = vp_mv + vp_wide.d[i] * out.offset[i];
    const auto size = [](const mpi& g) {
      const interval x = g.to_interval();
      const double r = std::max(std::fabs(x.lo), std::fabs(x.hi));
      return std::isnan(r) ? infinity : r;
    };
    out.slope_size[i] = size(s_wide.d[i]) + size(vp_wide.d[i]);
  }
  mpi s_natural = s_wide.v;
  mpfr_max(s_natural.lo(), s_natural.lo(), s_bar_wide.v.lo(), MPFR_RNDD);
  out.s_general = intersect(s_natural, s_mv);
  out.vp_general = intersect(vp_wide.v, vp_mv);
  // The box stands for its images with 1 - beta_0 and 1 - beta_1 too.
  const mpi& a1 = crossed ? cb.v : ca.v;
  const mpi& b1 = crossed ? ca.v : cb.v;
  const case_shifts own = shifts_of(sa.v, sb.v, a1, b1, coordinate[2].v, coordinate[3].v, crossed);
  const case_shifts image =
      shifts_of(sa.v, sb.v, a1, b1, mpi(1.0) - coordinate[2].v, mpi(1.0) - coordinate[3].v, crossed);
  out.shift = {hull(own.moment, image.moment), hull(own.correction, image.correction)};
  return out;
}

}  // namespace

mpfr_box_figures mpfr_enclosure(const box4& box, bool crossed) {
  const box_figures f = figures_of(box, crossed);
  return {(f.s_general + f.shift.moment).to_interval(),
          (f.vp_general + f.shift.moment + f.shift.correction).to_interval(), f.slope_size};
}

namespace {

double slot_bound_of(const box_figures& f, const interval& slot, double lambda) {
  const mpi s = f.s_general + f.shift.moment;
  const mpi vp = f.vp_general + f.shift.moment + f.shift.correction;
  const interval vp_d = vp.to_interval(), s_d = s.to_interval();
  if (!(vp_d.hi >= slot.lo && vp_d.lo <= slot.hi) || s_d.lo > s_d.hi) return infinity;
  double best = s_d.lo;
  if (std::isfinite(slot.lo)) {  // the shared shift D >= lo - vp_general - correction, s >= s_general + D
    const mpi reach = mpi(slot.lo) - (f.vp_general + f.shift.correction);
    mpi least = f.shift.moment;
    mpfr_max(least.lo(), least.lo(), reach.lo(), MPFR_RNDD);
    best = std::max(best, (f.s_general + least).to_interval().lo);
  }
  if (lambda != 0.0 && std::isfinite(lambda)) {
    for (const double factor : multiplier_factors) {
      const double l = factor * lambda;
      const double edge = l > 0.0 ? slot.hi : slot.lo;
      if (!std::isfinite(edge)) continue;
      // s >= s + l (vp - edge) for vp in the slot: the general part, by the mean-value forms of
      // s + l vp and of s_bar + l vp (s_bar <= s), the shared shift times 1 + l, the dropped
      // correction times l.
      for (const auto* form : {&f.s_slope, &f.s_bar_slope}) {
        mpi phi = (form == &f.s_slope ? f.s_centre : f.s_bar_centre) + mpi(l) * f.vp_centre;
        for (std::size_t i = 0; i < 4; ++i) phi = phi + ((*form)[i] + mpi(l) * f.vp_slope[i]) * f.offset[i];
        const mpi bound =
            phi + (mpi(1.0) + mpi(l)) * f.shift.moment + mpi(l) * f.shift.correction - mpi(l) * mpi(edge);
        const double lo = bound.to_interval().lo;
        if (lo < infinity) best = std::max(best, lo);
      }
    }
  }
  return best;
}

}  // namespace

mpfr_slot_bound mpfr_slot_lower_bound(const box4& box, bool crossed, const interval& slot, double lambda) {
  const box_figures f = figures_of(box, crossed);
  return {slot_bound_of(f, slot, lambda), f.slope_size};
}

}  // namespace vpscan
