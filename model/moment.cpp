#include "model/moment.hpp"

#include <cmath>

double component_moment(double a, double b, double beta) {
  if (std::fabs(a) <= default_eps_a) {
    const double omb = beta - 1.0;
    return (omb * omb) * ((b * b) * 0.5);
  }
  if (std::fabs(b) <= default_eps_a) {
    return (beta * beta) * ((a * a) * 0.5);
  }
  if (std::fabs(a - b) <= default_eps_a) {
    return (a * a) * one_third;
  }
  const double a2 = a * a;
  const double a4 = a2 * a2;
  const double a6 = a2 * a4;
  const double b2 = b * b;
  const double b4 = b2 * b2;
  const double b6 = b2 * b4;
  const double one_minus_beta = 1.0 - beta;
  const double beta2 = beta * beta;
  const double one_minus_beta2 = one_minus_beta * one_minus_beta;

  const double sum = ((a6 * beta2 + b6 * one_minus_beta2) + ((a4 * b2) * beta) * (4.0 - 7.0 * beta)) +
                     ((a2 * b4) * one_minus_beta) * (7.0 * beta - 3.0);
  const double d = a2 - b2;
  const double d2 = d * d;
  const double d3 = d * d2;
  const double first = sum / (d2 + d2);
  const double w = (1.0 - one_minus_beta * (6.0 * beta)) * (((a4 + a4) * b4) / d3);
  return first + w * std::log(a / b);
}
