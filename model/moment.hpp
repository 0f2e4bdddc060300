#pragma once

// Component moment of one component (a, b, beta).

// Absolute tolerance, inclusive: |x| <= default_eps_a counts as zero, |a - b| <= default_eps_a as equal.
namespace vpscan {

inline constexpr double default_eps_a = 1e-10;

// Nearest double to one third, the constant of the moment's equal-coefficient case and of s.
inline constexpr double one_third = 0.3333333333333333;

// Which formula gives the moment; decided by a and b alone, in this order of tests.
enum class moment_case { a_zero, b_zero, equal, general };

// Everything of the moment that depends on a and b only, so that a sweep over beta computes it once.
struct moment_basis {
  moment_case kind;
  double half_square;  // a zero: (b * b) * 0.5; b zero: (a * a) * 0.5
  double a2, a4, a6;   // powers of a (equal: a2 only)
  double b2, b4, b6;   // powers of b
  double d2_twice;     // D^2 + D^2 with D = a^2 - b^2
  double w_ab;         // ((a^4 + a^4) * b^4) / D^3
  double log_ab;       // log(a / b)
};

// The a, b part of the moment: the case, and for the general case the powers, D terms and logarithm.
moment_basis moment_basis_of(double a, double b);

// The moment for weight beta from its basis; the same operations, in the same order, as
// component_moment, so the same bits.
double moment_at(const moment_basis& basis, double beta);

// Which evaluation of the moment a record uses: the strict one below, or the accurate one of
// model/accurate_moment.hpp.
enum class moment_mode { strict, accurate };

// Moment of (a, b, beta) for a, b, beta in [0, 1]; the four cases are tried in order: a zero, b zero,
// a equal to b, general formula. Every power is a product, every intermediate a double.
inline double component_moment(double a, double b, double beta) { return moment_at(moment_basis_of(a, b), beta); }

}  // namespace vpscan
