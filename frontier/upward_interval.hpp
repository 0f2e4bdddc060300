#pragma once

// Closed intervals of doubles for arithmetic that runs with rounding upward (upward_rounding.hpp):
// the lower end is kept negated, [lo, hi] as (neg_lo, hi) = (-lo, hi), so that both ends are upper
// bounds and every end is one operation rounded upward, with no step of the bits after it. For the
// lower end, -(a op b) is written as an operation on negated operands (negation is exact), whose
// upward rounding is at least the exact -(a op b). Only for use inside an upward_rounding scope, in
// a file built with -frounding-math; under any other rounding the results are not enclosures.
// The forms follow interval.hpp's: an exact zero factor gives exactly zero, a NaN the entire line,
// as does a divisor that holds zero; a negative square-rooted part is cut at zero.

#include <algorithm>
#include <cmath>
#include <limits>

#include "frontier/interval.hpp"

namespace vpscan {

struct up_interval {
  double neg_lo;
  double hi;
};

// Conversions with interval (exact: a negation). The lower end 0 - neg_lo is +0 for a zero end.
inline up_interval to_upward(const interval& a) { return {-a.lo, a.hi}; }
inline interval from_upward(const up_interval& a) { return {0.0 - a.neg_lo, a.hi}; }

inline up_interval up_entire() {
  return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
}

// Whether both ends are exactly zero (a dual's component that does not depend on a coordinate).
inline bool exact_zero(const up_interval& a) { return a.neg_lo == 0.0 && a.hi == 0.0; }

inline up_interval lift(double x, const up_interval&) { return {-x, x}; }
// n / d (exact small integers), enclosed.
inline up_interval rational(double n, double d, const up_interval&) { return {(-n) / d, n / d}; }

inline up_interval operator+(const up_interval& a, const up_interval& b) { return {a.neg_lo + b.neg_lo, a.hi + b.hi}; }
inline up_interval operator-(const up_interval& a, const up_interval& b) { return {a.neg_lo + b.hi, a.hi + b.neg_lo}; }
inline up_interval operator-(const up_interval& a) { return {a.hi, a.neg_lo}; }

// With an exact double: x + [lo, hi] has -(x + lo) = neg_lo - x; x - [lo, hi] has -(x - hi) = hi - x.
inline up_interval operator+(double x, const up_interval& b) { return {b.neg_lo - x, x + b.hi}; }
inline up_interval operator-(const up_interval& a, double x) { return {a.neg_lo + x, a.hi - x}; }
inline up_interval operator-(double x, const up_interval& b) { return {b.hi - x, x + b.neg_lo}; }

// x [lo, hi] for an exact double x: the ends swap for x < 0; zero gives exactly zero.
inline up_interval operator*(double x, const up_interval& b) {
  if (x == 0.0) return {0.0, 0.0};
  if (x > 0.0) return {x * b.neg_lo, x * b.hi};
  return {(-x) * b.hi, (-x) * b.neg_lo};
}

// The four corners, each as an upper bound of itself (for hi) and of its negation (for -lo):
// lo_a lo_b = n_a n_b, lo_a hi_b = -(n_a hi_b), hi_a lo_b = -(hi_a n_b), with n = neg_lo.
inline up_interval operator*(const up_interval& a, const up_interval& b) {
  if (exact_zero(a) || exact_zero(b)) return {0.0, 0.0};
  const double hh = a.hi * b.hi, ll = a.neg_lo * b.neg_lo;
  const double hl = (-a.hi) * b.neg_lo, lh = a.neg_lo * (-b.hi);  // hi_a lo_b and lo_a hi_b
  if (std::isnan(hh) || std::isnan(ll) || std::isnan(hl) || std::isnan(lh)) return up_entire();
  const double neg_hh = (-a.hi) * b.hi, neg_ll = (-a.neg_lo) * b.neg_lo;
  const double neg_hl = a.hi * b.neg_lo, neg_lh = a.neg_lo * b.hi;
  return {std::max(std::max(neg_hh, neg_ll), std::max(neg_hl, neg_lh)), std::max(std::max(hh, ll), std::max(hl, lh))};
}

// a / b for b > 0: the least quotient is lo_a / hi_b when lo_a >= 0, else lo_a / lo_b; the largest
// hi_a / lo_b when hi_a >= 0, else hi_a / hi_b. For b < 0, a / b = (-a) / (-b).
inline up_interval operator/(const up_interval& a, const up_interval& b) {
  const bool negative = b.hi < 0.0;
  if (!(b.neg_lo < 0.0 || negative)) return up_entire();
  const up_interval n = negative ? -a : a;
  const double d_lo = negative ? -b.hi : -b.neg_lo, d_hi = negative ? b.neg_lo : b.hi;  // the positive divisor
  const double neg_lo = n.neg_lo / (n.neg_lo <= 0.0 ? d_hi : d_lo);
  const double hi = n.hi / (n.hi >= 0.0 ? d_lo : d_hi);
  if (std::isnan(neg_lo) || std::isnan(hi)) return up_entire();
  return {neg_lo, hi};
}

// Square, tighter than a * a when the interval holds zero.
inline up_interval sqr(const up_interval& a) {
  if (a.neg_lo <= 0.0) return {a.neg_lo * (-a.neg_lo), a.hi * a.hi};  // lo >= 0
  if (a.hi <= 0.0) return {a.hi * (-a.hi), a.neg_lo * a.neg_lo};
  const double m = std::max(a.neg_lo, a.hi);
  return {0.0, m * m};
}

// Square root of the non-negative part: the root of lo rounded upward, one double down, is below
// the exact root.
inline up_interval sqrt(const up_interval& a) {
  const double lo = a.neg_lo < 0.0 ? std::max(0.0, next_down(std::sqrt(-a.neg_lo))) : 0.0;
  const double hi = a.hi > 0.0 ? std::sqrt(a.hi) : 0.0;
  return {-lo, hi};
}

// Clamps an enclosure of a quantity known to lie in [-1, 1] to that range.
inline up_interval unit_clamp(const up_interval& a) {
  const up_interval r{std::min(a.neg_lo, 1.0), std::min(a.hi, 1.0)};
  return -r.neg_lo <= r.hi ? r : up_interval{1.0, 1.0};
}

inline up_interval hypot_of(const up_interval& x, const up_interval& y) { return sqrt(sqr(x) + sqr(y)); }
inline up_interval unit_ratio(const up_interval& x, const up_interval& r) { return unit_clamp(x / r); }

}  // namespace vpscan
