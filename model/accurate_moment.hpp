#pragma once

// Accurate component moment, and the choice between it and the strict one.

#include "model/moment.hpp"

namespace vpscan {

// Moment of (a, b, beta) for a, b, beta in [0, 1]: the same four cases as component_moment, bit for bit
// the same value in cases 1 to 3 and wherever the general formula is well conditioned; elsewhere in
// case 4 within 1e-14 relative of the exact moment of the given doubles (see accurate_moment.cpp).
double accurate_component_moment(double a, double b, double beta);

// The moment by mode: component_moment (strict) or accurate_component_moment (accurate).
inline double component_moment(double a, double b, double beta, moment_mode mode) {
  return mode == moment_mode::accurate ? accurate_component_moment(a, b, beta) : component_moment(a, b, beta);
}

}  // namespace vpscan
