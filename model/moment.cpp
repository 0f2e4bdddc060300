/*
 * Splits the moment into a basis fixed by a and b and a cheap step per beta, which switches on the
 * stored case and reads that case's fields alone.
 */
#include "model/moment.hpp"

#include <cmath>

namespace vpscan {

moment_basis moment_basis_of(double a, double b) {
  moment_basis m{};
  if (std::fabs(a) <= default_eps_a) {
    m.kind = moment_case::a_zero;
    m.half_square = (b * b) * 0.5;  // case 1 uses b, even when b is itself tiny
    return m;
  }
  if (std::fabs(b) <= default_eps_a) {
    m.kind = moment_case::b_zero;
    m.half_square = (a * a) * 0.5;
    return m;
  }
  if (std::fabs(a - b) <= default_eps_a) {
    m.kind = moment_case::equal;
    m.a2 = a * a;  // case 3 uses a, not b
    return m;
  }
  m.kind = moment_case::general;
  m.a2 = a * a;
  m.a4 = m.a2 * m.a2;
  m.a6 = m.a2 * m.a4;
  m.b2 = b * b;
  m.b4 = m.b2 * m.b2;
  m.b6 = m.b2 * m.b4;
  // Nonzero for a and b in [0, 1]: the tests above leave both over 1e-10 and more than 1e-10
  // apart, as the later divisions require.
  const double d = m.a2 - m.b2;
  const double d2 = d * d;
  const double d3 = d * d2;
  m.d2_twice = d2 + d2;
  m.w_ab = ((m.a4 + m.a4) * m.b4) / d3;
  m.log_ab = std::log(a / b);
  return m;
}

#include "model/moment_lanes-inl.h"

double moment_at(const moment_basis& m, double beta) {
  return moment_from_basis(m, beta, [](double x) { return x; });
}

}  // namespace vpscan
