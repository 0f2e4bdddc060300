#pragma once

// Closed intervals of doubles for arithmetic that runs with rounding upward (upward_rounding.hpp):
// the lower end is kept negated, [lo, hi] as (neg_lo, hi) = (-lo, hi), so that both ends are upper
// bounds and every end is one operation rounded upward, with no step of the bits after it. For the
// lower end, -(a op b) is written as an operation on negated operands (negation is exact), whose
// upward rounding is at least the exact -(a op b). Only for use inside an upward_rounding scope, in
// a file built with -frounding-math; under any other rounding the results are not enclosures.
// The forms follow interval.hpp's: an exact zero factor gives exactly zero, a NaN the entire line,
// as does a divisor that holds zero; a negative square-rooted part is cut at zero.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "frontier/interval.hpp"

namespace vpscan {

// Both ends in one SSE register: lane 0 holds -lo, lane 1 holds hi, so that most operations are one
// or two instructions on the pair.
struct up_interval {
  __m128d v;
};

namespace upward_detail {

inline __m128d swap(__m128d a) { return _mm_shuffle_pd(a, a, 1); }
// Flips the sign of lane 0 (exact).
inline __m128d negate_first(__m128d a) { return _mm_xor_pd(a, _mm_set_pd(0.0, -0.0)); }
inline __m128d pair(double neg_lo, double hi) { return _mm_set_pd(hi, neg_lo); }
inline double first(__m128d a) { return _mm_cvtsd_f64(a); }
inline double second(__m128d a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a, a)); }

}  // namespace upward_detail

// The two ends: -lo and hi.
inline double neg_lo(const up_interval& a) { return upward_detail::first(a.v); }
inline double hi(const up_interval& a) { return upward_detail::second(a.v); }

// Conversions with interval (exact: a negation). The lower end 0 - neg_lo is +0 for a zero end.
inline up_interval to_upward(const interval& a) { return {upward_detail::pair(-a.lo, a.hi)}; }
inline interval from_upward(const up_interval& a) { return {0.0 - neg_lo(a), hi(a)}; }

inline up_interval up_entire() { return {_mm_set1_pd(std::numeric_limits<double>::infinity())}; }

// Whether both ends are exactly zero (a dual's component that does not depend on a coordinate).
inline bool exact_zero(const up_interval& a) { return _mm_movemask_pd(_mm_cmpeq_pd(a.v, _mm_setzero_pd())) == 3; }

inline up_interval lift(double x, const up_interval&) { return {upward_detail::pair(-x, x)}; }
// n / d (exact small integers), enclosed.
inline up_interval rational(double n, double d, const up_interval&) {
  return {_mm_div_pd(upward_detail::pair(-n, n), _mm_set1_pd(d))};
}

inline up_interval operator+(const up_interval& a, const up_interval& b) { return {_mm_add_pd(a.v, b.v)}; }
// -(lo_a - hi_b) = neg_lo_a + hi_b, hi_a - lo_b = hi_a + neg_lo_b.
inline up_interval operator-(const up_interval& a, const up_interval& b) {
  return {_mm_add_pd(a.v, upward_detail::swap(b.v))};
}
inline up_interval operator-(const up_interval& a) { return {upward_detail::swap(a.v)}; }

// With an exact double: x + [lo, hi] has -(x + lo) = neg_lo - x; x - [lo, hi] has -(x - hi) = hi - x.
inline up_interval operator+(double x, const up_interval& b) { return {_mm_add_pd(b.v, upward_detail::pair(-x, x))}; }
inline up_interval operator-(const up_interval& a, double x) { return {_mm_add_pd(a.v, upward_detail::pair(x, -x))}; }
inline up_interval operator-(double x, const up_interval& b) {
  return {_mm_add_pd(upward_detail::swap(b.v), upward_detail::pair(-x, x))};
}

// x [lo, hi] for an exact double x: the ends swap for x < 0; zero gives exactly zero.
inline up_interval operator*(double x, const up_interval& b) {
  if (x == 0.0) return {_mm_setzero_pd()};
  if (x > 0.0) return {_mm_mul_pd(b.v, _mm_set1_pd(x))};
  return {_mm_mul_pd(upward_detail::swap(b.v), _mm_set1_pd(-x))};
}

// The four corners, each as an upper bound of itself (for hi) and of its negation (for -lo). With
// n = neg_lo: lo_a lo_b = n_a n_b, lo_a hi_b = (-n_a) hi_b, hi_a lo_b = (-hi_a) n_b, and for -lo
// the negations (-n_a) n_b, (-hi_a) hi_b, n_a hi_b, hi_a n_b.
inline up_interval operator*(const up_interval& a, const up_interval& b) {
  if (exact_zero(a) || exact_zero(b)) return {_mm_setzero_pd()};
  const __m128d minus_a = _mm_xor_pd(a.v, _mm_set1_pd(-0.0));
  const __m128d b_swapped = upward_detail::swap(b.v);
  const __m128d high = _mm_mul_pd(a.v, b.v);            // n_a n_b, hi_a hi_b
  const __m128d cross = _mm_mul_pd(minus_a, b_swapped);  // (-n_a) hi_b, (-hi_a) n_b
  if (_mm_movemask_pd(_mm_cmpunord_pd(high, cross)) != 0) return up_entire();
  const __m128d low = _mm_mul_pd(minus_a, b.v);         // -(n_a n_b), -(hi_a hi_b)
  const __m128d low_cross = _mm_mul_pd(a.v, b_swapped);  // n_a hi_b, hi_a n_b
  const __m128d his = _mm_max_pd(high, cross), neg_los = _mm_max_pd(low, low_cross);
  return {_mm_max_pd(_mm_unpacklo_pd(neg_los, his), _mm_unpackhi_pd(neg_los, his))};
}

// a / b for b > 0: the least quotient is lo_a / hi_b when lo_a >= 0, else lo_a / lo_b; the largest
// hi_a / lo_b when hi_a >= 0, else hi_a / hi_b: one division of (-lo_a, hi_a) by the divisors the
// signs select. For b < 0, a / b = (-a) / (-b).
inline up_interval operator/(const up_interval& a, const up_interval& b) {
  const bool negative = hi(b) < 0.0;
  if (!(neg_lo(b) < 0.0 || negative)) return up_entire();
  const __m128d n = negative ? upward_detail::swap(a.v) : a.v;
  // (lo, hi) of the positive divisor b or -b.
  const __m128d d = upward_detail::negate_first(negative ? upward_detail::swap(b.v) : b.v);
  // Lane 0 takes hi_d where lo_n >= 0 (-lo_n <= 0), lane 1 lo_d where hi_n >= 0: the swapped pair.
  const __m128d take_swapped = _mm_cmpge_pd(upward_detail::negate_first(n), _mm_setzero_pd());
  const __m128d divisor = _mm_or_pd(_mm_and_pd(take_swapped, upward_detail::swap(d)), _mm_andnot_pd(take_swapped, d));
  const __m128d q = _mm_div_pd(n, divisor);
  if (_mm_movemask_pd(_mm_cmpunord_pd(q, q)) != 0) return up_entire();
  return {q};
}

// Square, tighter than a * a when the interval holds zero: (-lo^2, hi^2) = (n, hi) (-n, hi) for
// lo >= 0, (hi, n) (-hi, n) for hi <= 0.
inline up_interval sqr(const up_interval& a) {
  if (neg_lo(a) <= 0.0) return {_mm_mul_pd(a.v, upward_detail::negate_first(a.v))};
  if (hi(a) <= 0.0) {
    const __m128d s = upward_detail::swap(a.v);
    return {_mm_mul_pd(s, upward_detail::negate_first(s))};
  }
  const double m = std::max(neg_lo(a), hi(a));
  return {upward_detail::pair(0.0, m * m)};
}

// Square root of the non-negative part: the root of lo rounded upward, one double down, is below
// the exact root.
inline up_interval sqrt(const up_interval& a) {
  const double lo = neg_lo(a) < 0.0 ? std::max(0.0, next_down(std::sqrt(-neg_lo(a)))) : 0.0;
  const double top = hi(a) > 0.0 ? std::sqrt(hi(a)) : 0.0;
  return {upward_detail::pair(-lo, top)};
}

// Clamps an enclosure of a quantity known to lie in [-1, 1] to that range (an empty or NaN result
// gives the whole range).
inline up_interval unit_clamp(const up_interval& a) {
  const up_interval r{_mm_min_pd(a.v, _mm_set1_pd(1.0))};
  return -neg_lo(r) <= hi(r) ? r : up_interval{_mm_set1_pd(1.0)};
}

inline up_interval hypot_of(const up_interval& x, const up_interval& y) { return sqrt(sqr(x) + sqr(y)); }
inline up_interval unit_ratio(const up_interval& x, const up_interval& r) { return unit_clamp(x / r); }

}  // namespace vpscan
