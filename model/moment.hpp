#pragma once

// Component moment of one component (a, b, beta).

// Absolute tolerance, inclusive: |x| <= default_eps_a counts as zero, |a - b| <= default_eps_a as equal.
inline constexpr double default_eps_a = 1e-10;

// Nearest double to one third, the constant of the moment's equal-coefficient case and of s.
inline constexpr double one_third = 0.3333333333333333;

// Which evaluation of the moment a record uses: the strict one below, or the accurate one of
// model/accurate_moment.hpp.
enum class moment_mode { strict, accurate };

// Moment of (a, b, beta) for a, b, beta in [0, 1]; the four cases are tried in order: a zero, b zero,
// a equal to b, general formula. Every power is a product, every intermediate a double.
double component_moment(double a, double b, double beta);
