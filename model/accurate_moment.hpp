#pragma once

// Accurate component moment, and the choice between it and the strict one.

#include "model/moment.hpp"

namespace vpscan {

// Moment of (a, b, beta) for a, b, beta in [0, 1]: the same four cases as component_moment, bit for bit
// the same value in cases 1 to 3 and wherever the general formula is well conditioned; elsewhere in
// case 4 within 1e-14 relative of the exact moment of the given doubles (see accurate_moment.cpp).
double accurate_component_moment(double a, double b, double beta);

// Which evaluation of accurate_component_moment a pair (a, b) takes: the strict formula (cases 1 to 3
// and the far zone), the series near the diagonal, or the long-double middle zone.
enum class accurate_zone { strict, series, middle };

// Everything of the accurate moment that depends on a and b only, so that a sweep over beta computes
// it once: the zone, and for it the strict basis, the series' e, F(e) and m, or the middle zone's
// powers, D terms and logarithm.
struct accurate_basis {
  accurate_zone zone;
  moment_basis strict;               // strict zone
  double e, f, half_sum;             // series zone: e = d / s, F(e), s * 0.5
  long double x3, y3, x2y, xy2, xxyy;  // middle zone: (x x) x, (y y) y, (x x) y, x (y y), (x x)(y y)
  long double d, log_ratio, denominator;  // middle zone: (a - b)(a + b), ln(x / y), (d + d)(d d)
};

// The a, b part of accurate_component_moment.
accurate_basis accurate_basis_of(double a, double b);

// accurate_component_moment(a, b, beta) from the basis of (a, b): the same operations on the same
// values, in the same order, so the same bits.
double accurate_moment_at(const accurate_basis& basis, double beta);

// The moment by mode: component_moment (strict) or accurate_component_moment (accurate).
inline double component_moment(double a, double b, double beta, moment_mode mode) {
  return mode == moment_mode::accurate ? accurate_component_moment(a, b, beta) : component_moment(a, b, beta);
}

}  // namespace vpscan
