#include "frontier/elementary_enclosures.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

// The series and their remainders.
//   sin v = v sum_k (-1)^k z^k / (2k+1)!,  cos v = sum_k (-1)^k z^k / (2k)!,  z = v^2;
// for 0 <= v <= pi/2 the terms fall in size from the first on (z < (2k+1)(2k+2)), so the sum of the
// terms from index n on has the sign of term n and at most its size: it is theta times term n with
// theta in [0, 1], and Horner's rule over the first n coefficients and the interval hull(0, c_n) as
// the last encloses the whole series. Angles above pi/4 are reflected, sin t = cos(pi/2 - t) and
// cos t = sin(pi/2 - t), with pi/2 - t enclosed by quarter_turn - t (exact by Sterbenz's lemma)
// plus the enclosure half_pi_rest of pi/2 - quarter_turn, so that z <= 0.62 and a small cosine keeps
// its relative accuracy.
//   log1p x = 2 atanh w = 2 w sum_j z^j / (2j+1),  z = w^2, with w = x / (2 + x) for x <= 0.41, and
// otherwise log(1 + x) = k ln 2 + 2 atanh((m - 1)/(m + 1)) for the double y nearest 1 + x,
// y = m 2^k, m in [3/4, 3/2), with the rounding of 1 + x added by a bound of log1p; in both
// cases z <= 0.04, and the terms from index n on sum to at most z^n / ((2n+1)(1 - z)) <= 1.05 z^n /
// (2n+1), so hull(0, 1.05 / (2n+1)) is the last coefficient.
// Every coefficient is an interval from exact integers by the interval quotient (or products of
// them), and every step of Horner's rule rounds outward, so each result holds the exact value.

namespace vpscan {

namespace {

constexpr std::size_t trig_terms = 9;  // 0.79^18 / 18! < 3e-18, the remainder's size at most
constexpr std::size_t log_terms = 12;  // 0.04^12 / 25 < 1e-18, relatively
constexpr double reflection_point = quarter_turn / 2;  // exact: halving a double
constexpr double small_log1p = 0.41;                   // x / (2 + x) <= 0.171 up to here

template <std::size_t N>
interval horner(const std::array<interval, N>& c, const interval& z) {
  return horner_enclosure(c.data(), N - 1, c[N - 1], z);
}

// (-1)^k / (first + 2k)! and (-1)^k / (first + 2k + 1)! ..., for sin (first = 1) and cos (first = 0),
// with the remainder's hull as the last coefficient.
std::array<interval, trig_terms + 1> trig_coefficients(int first) {
  std::array<interval, trig_terms + 1> c{};
  interval factorial = point_interval(1.0);
  for (int j = 2; j <= first; ++j) factorial = factorial * point_interval(static_cast<double>(j));
  for (std::size_t k = 0; k <= trig_terms; ++k) {
    const interval term = point_interval(1.0) / factorial;
    c[k] = k % 2 == 0 ? term : -term;
    const double next = static_cast<double>(first + 2 * static_cast<int>(k));
    factorial = factorial * point_interval(next + 1.0) * point_interval(next + 2.0);
  }
  c[trig_terms] = hull(point_interval(0.0), c[trig_terms]);
  return c;
}

const std::array<interval, trig_terms + 1>& sin_coefficients() {
  static const std::array<interval, trig_terms + 1> c = trig_coefficients(1);
  return c;
}

const std::array<interval, trig_terms + 1>& cos_coefficients() {
  static const std::array<interval, trig_terms + 1> c = trig_coefficients(0);
  return c;
}

const std::array<interval, log_terms + 1>& atanh_coefficients() {
  static const std::array<interval, log_terms + 1> c = [] {
    std::array<interval, log_terms + 1> k{};
    for (std::size_t j = 0; j <= log_terms; ++j) {
      k[j] = point_interval(1.0) / point_interval(static_cast<double>(2 * j + 1));
    }
    k[log_terms] = interval{0.0, (k[log_terms] * point_interval(1.05)).hi};
    return k;
  }();
  return c;
}

// sin and cos over v in [v.lo, v.hi], 0 <= v <= 0.8.
interval sin_series(const interval& v) { return v * horner(sin_coefficients(), sqr(v)); }
interval cos_series(const interval& v) { return horner(cos_coefficients(), sqr(v)); }

// pi/2 - t for t in [pi/4, pi/2]: quarter_turn - t is exact, the rest of pi/2 is added outward.
interval reflected(double t) { return point_interval(quarter_turn - t) + half_pi_rest; }

// 2 atanh(w) for |w| <= 0.2.
interval atanh_twice(const interval& w) { return point_interval(2.0) * w * horner(atanh_coefficients(), sqr(w)); }

// log(y) for a double y >= 1.
interval log_of(double y) {
  int k = 0;
  double m = std::frexp(y, &k);  // y = m 2^k, m in [1/2, 1): exact
  if (m < 0.75) {
    m *= 2.0;
    --k;
  }
  const interval w = point_interval(m - 1.0) / (point_interval(m) + 1.0);  // m - 1 exact (Sterbenz)
  return atanh_twice(w) + point_interval(static_cast<double>(k)) * ln2_enclosure;
}

}  // namespace

interval proven_sin(double t) {
  if (std::isnan(t)) return {0.0, 1.0};
  if (t > quarter_turn) return {1.0, 1.0};
  if (t <= 0.0) return {0.0, 0.0};
  thread_local value_memo<interval> memo;
  return memo.get(t, [](double x) {
    const interval r = x <= reflection_point ? sin_series(point_interval(x)) : cos_series(reflected(x));
    return interval{std::max(r.lo, 0.0), std::min(r.hi, 1.0)};
  });
}

interval proven_cos(double t) {
  if (std::isnan(t)) return {0.0, 1.0};
  if (t > quarter_turn) return {0.0, 0.0};
  if (t <= 0.0) return {1.0, 1.0};
  thread_local value_memo<interval> memo;
  return memo.get(t, [](double x) {
    const interval r = x <= reflection_point ? cos_series(point_interval(x)) : sin_series(reflected(x));
    return interval{std::max(r.lo, 0.0), std::min(r.hi, 1.0)};
  });
}

interval proven_log1p(double x) {
  if (!(x >= 0.0)) return entire_interval();
  if (x == 0.0) return {0.0, 0.0};
  if (!(x < std::numeric_limits<double>::infinity())) return {0.0, x};
  thread_local value_memo<interval> memo;  // F and F' at one end of a box ask for the same value
  return memo.get(x, [](double v) {
    if (v <= small_log1p) return atanh_twice(point_interval(v) / (2.0 + point_interval(v)));
    // 1 + v = y + r exactly (Knuth's two-sum), so log1p v = log y + log1p(r / y) with |r / y| <= 2^-53,
    // and log1p q lies in [q - q^2, q] for |q| <= 1/2.
    const double y = 1.0 + v;
    const double v_part = y - 1.0;
    const double r = (1.0 - (y - v_part)) + (v - v_part);
    const interval q = point_interval(r) / point_interval(y);
    return log_of(y) + interval{(q - sqr(q)).lo, q.hi};
  });
}

interval proven_sin(const interval& t) { return {proven_sin(t.lo).lo, proven_sin(t.hi).hi}; }

interval proven_cos(const interval& t) { return {proven_cos(t.hi).lo, proven_cos(t.lo).hi}; }

interval proven_log1p(const interval& x) {
  if (!(x.lo >= 0.0)) return entire_interval();
  return {proven_log1p(x.lo).lo, proven_log1p(x.hi).hi};
}

}  // namespace vpscan
