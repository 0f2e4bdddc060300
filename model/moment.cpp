#include "model/moment.hpp"

#include <cmath>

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
  const double d = m.a2 - m.b2;
  const double d2 = d * d;
  const double d3 = d * d2;
  m.d2_twice = d2 + d2;
  m.w_ab = ((m.a4 + m.a4) * m.b4) / d3;
  m.log_ab = std::log(a / b);
  return m;
}

double moment_at(const moment_basis& m, double beta) {
  switch (m.kind) {
    case moment_case::a_zero: {
      const double beta_minus_one = beta - 1.0;
      return (beta_minus_one * beta_minus_one) * m.half_square;
    }
    case moment_case::b_zero:
      return (beta * beta) * m.half_square;
    case moment_case::equal:
      return m.a2 * one_third;
    case moment_case::general:
      break;
  }
  const double one_minus_beta = 1.0 - beta;
  const double sum = ((m.a6 * (beta * beta) + m.b6 * (one_minus_beta * one_minus_beta)) +
                      ((m.a4 * m.b2) * beta) * (4.0 - 7.0 * beta)) +
                     ((m.a2 * m.b4) * one_minus_beta) * (7.0 * beta - 3.0);
  const double first = sum / m.d2_twice;
  const double w = (1.0 - one_minus_beta * (6.0 * beta)) * m.w_ab;
  return first + w * m.log_ab;
}
