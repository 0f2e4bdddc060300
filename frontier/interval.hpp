#pragma once

// Closed intervals of doubles with outward rounding. Every operation computes its bounds in the
// default round-to-nearest mode and then moves each bound one double outward (down for the lower,
// up for the upper): a correctly rounded result is within half an ulp of the exact one, so the
// widened interval contains the exact result of the operation on any reals of the operands. No
// rounding mode is ever changed, so -O2, -ffp-contract=off and constant folding cannot break it.
// The enclosures of sin, cos and log1p are built on these operations (elementary_enclosures.hpp).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vpscan {

// The next double toward plus infinity; plus infinity and NaN stay as they are, minus infinity
// gives the most negative double. Branch-free: x + 0.0 turns -0 into +0, and the bits of a double
// order as sign and magnitude, so one step up adds 1 to them for x >= 0 and takes 1 off for x < 0.
inline double next_up(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x + 0.0);
  const double step = std::bit_cast<double>(bits + 1 + (bits >> 63) * 2);
  return x < std::numeric_limits<double>::infinity() ? step : x;
}

// The next double toward minus infinity; minus infinity and NaN stay as they are.
inline double next_down(double x) { return -next_up(-x); }

struct interval {
  double lo;
  double hi;
};

// The interval [x, x] of one exact double.
inline constexpr interval point_interval(double x) { return {x, x}; }

// The whole real line: the enclosure when nothing better is known.
inline constexpr interval entire_interval() {
  return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
}

// Whether the interval holds x.
inline bool contains(const interval& a, double x) { return a.lo <= x && x <= a.hi; }

inline double width(const interval& a) { return a.hi - a.lo; }

// Smallest interval holding both.
inline interval hull(const interval& a, const interval& b) { return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)}; }

// Intersection of two enclosures of the same quantity (both hold it, so the result is not empty
// for a true quantity; an empty result says the box holds no point).
inline interval intersect(const interval& a, const interval& b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// Sum, difference: bounds rounded outward.
inline interval operator+(const interval& a, const interval& b) {
  return {next_down(a.lo + b.lo), next_up(a.hi + b.hi)};
}
inline interval operator-(const interval& a, const interval& b) {
  return {next_down(a.lo - b.hi), next_up(a.hi - b.lo)};
}
inline interval operator-(const interval& a) { return {-a.hi, -a.lo}; }

// Product and quotient by the four corner values, outward: the reference forms. An exact zero
// times anything is zero (every quantity here is finite; an infinite bound only says that it is not
// known); a NaN otherwise gives the entire line, as does a divisor that holds zero.
inline interval corner_product(const interval& a, const interval& b) {
  if ((a.lo == 0.0 && a.hi == 0.0) || (b.lo == 0.0 && b.hi == 0.0)) return {0.0, 0.0};
  const double p0 = a.lo * b.lo, p1 = a.lo * b.hi, p2 = a.hi * b.lo, p3 = a.hi * b.hi;
  if (std::isnan(p0) || std::isnan(p1) || std::isnan(p2) || std::isnan(p3)) return entire_interval();
  return {next_down(std::min(std::min(p0, p1), std::min(p2, p3))),
          next_up(std::max(std::max(p0, p1), std::max(p2, p3)))};
}
inline interval corner_quotient(const interval& a, const interval& b) {
  if (!(b.lo > 0.0 || b.hi < 0.0)) return entire_interval();
  const double p[4] = {a.lo / b.lo, a.lo / b.hi, a.hi / b.lo, a.hi / b.hi};
  double lo = p[0], hi = p[0];
  for (double x : p) {
    if (std::isnan(x)) return entire_interval();
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return {next_down(lo), next_up(hi)};
}

// Product: the corner form. Its only branches are on exact zeros and NaN, which the figures' data
// rarely change, where a case on the signs of the ends would mispredict at every change of sign.
inline interval operator*(const interval& a, const interval& b) { return corner_product(a, b); }

// Quotient: the corner form, branch-free but for a divisor holding zero and NaN.
inline interval operator/(const interval& a, const interval& b) { return corner_quotient(a, b); }

// Mixed forms with an exact double.
inline interval operator+(const interval& a, double b) { return a + point_interval(b); }
inline interval operator+(double a, const interval& b) { return point_interval(a) + b; }
inline interval operator-(const interval& a, double b) { return a - point_interval(b); }
inline interval operator-(double a, const interval& b) { return point_interval(a) - b; }
inline interval operator*(double a, const interval& b) { return point_interval(a) * b; }
inline interval operator*(const interval& a, double b) { return a * point_interval(b); }
inline interval operator/(double a, const interval& b) { return point_interval(a) / b; }
inline interval operator/(const interval& a, double b) { return a / point_interval(b); }

// Square, tighter than a * a when the interval holds zero.
inline interval sqr(const interval& a) {
  if (a.lo >= 0.0) return {next_down(a.lo * a.lo), next_up(a.hi * a.hi)};
  if (a.hi <= 0.0) return {next_down(a.hi * a.hi), next_up(a.lo * a.lo)};
  const double m = std::max(-a.lo, a.hi);
  return {0.0, next_up(m * m)};
}

// Square root of the non-negative part (the quantities rooted here are non-negative in exact
// arithmetic; a negative lower bound is rounding and is cut at zero).
inline interval sqrt(const interval& a) {
  const double lo = a.lo > 0.0 ? std::max(0.0, next_down(std::sqrt(a.lo))) : 0.0;
  const double hi = a.hi > 0.0 ? next_up(std::sqrt(a.hi)) : 0.0;
  return {lo, hi};
}

}  // namespace vpscan
