#pragma once

// Doubles the model tests share: the spacing of doubles at 1, the next double up, and the exact
// boundary pair of the component moment's case 3.

#include <cmath>
#include <limits>

#include "model/moment.hpp"

namespace vpscan {

inline constexpr double ulp1 = std::numeric_limits<double>::epsilon();  // spacing of doubles at 1

// The double after x, towards 2.
inline double next_up(double x) { return std::nextafter(x, 2.0); }

// Both coefficients of the exact case-3 boundary pair: a - b is exactly default_eps_a and both exceed it
// (b is an odd multiple of 2^-86 just above the bound, so b + default_eps_a is representable).
inline const double b_at_bound = 0x1.b7cdfd9d7bdbdp-34;
inline const double a_at_bound = b_at_bound + default_eps_a;

}  // namespace vpscan
