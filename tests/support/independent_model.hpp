#pragma once

// A deliberately separate, plain restatement of the model record, used only as a test oracle: it calls
// nothing in model/, so a fault there cannot hide by being shared.

#include <cmath>

namespace oracle {

inline constexpr double eps = 1e-10;                 // inclusive absolute tolerance
inline constexpr double third = 0.3333333333333333;  // nearest double to 1/3

// The twelve fields of one record, in the record's declaration order.
struct record {
  double s, vp, a[2], b[2], beta[2], gamma[2], P[2];
};

// Component moment of (a, b, beta): first of a zero, b zero, a equal to b, general formula.
inline double moment(double a, double b, double beta) {
  if (std::fabs(a) <= eps) {
    double bm1 = beta - 1.0;
    double b2 = b * b;
    return (bm1 * bm1) * (b2 * 0.5);
  }
  if (std::fabs(b) <= eps) {
    double a2 = a * a;
    return (beta * beta) * (a2 * 0.5);
  }
  if (std::fabs(a - b) <= eps) {
    return (a * a) * third;
  }
  double a2 = a * a;
  double a4 = a2 * a2;
  double a6 = a2 * a4;
  double b2 = b * b;
  double b4 = b2 * b2;
  double b6 = b2 * b4;
  double beta2 = beta * beta;
  double omb2 = (1.0 - beta) * (1.0 - beta);
  double S = a6 * beta2;
  S = S + b6 * omb2;
  S = S + ((a4 * b2) * beta) * (4.0 - 7.0 * beta);
  S = S + ((a2 * b4) * (1.0 - beta)) * (7.0 * beta - 3.0);
  double D = a2 - b2;
  double D2 = D * D;
  double D3 = D * D2;
  double first = S / (D2 + D2);
  double W = (1.0 - (1.0 - beta) * (6.0 * beta)) * (((a4 + a4) * b4) / D3);
  double q = a / b;
  return first + W * std::log(q);
}

// Mixing term T of one component, its five terms added in order.
inline double mixing(double a, double b, double beta, double gamma) {
  double SB = std::sqrt(beta * (1.0 - beta));
  double SG = std::sqrt(gamma * (1.0 - gamma));
  double a2 = a * a;
  double b2 = b * b;
  double T = (a2 * beta) * gamma;
  T = T + (((2.0 * a) * b) * SB) * SG;
  T = T + (b2 * (1.0 - beta)) * (1.0 - gamma);
  T = T + a2 * beta;
  T = T + b2 * (1.0 - beta);
  return T;
}

// Whether a component's correction takes part in vp.
inline bool corrected(double a, double b) { return std::fabs(a) > eps || std::fabs(b) > eps; }

// Correction C of one component, for a corrected component only.
inline double correction(double a, double b, double beta) {
  double a2 = a * a;
  double b2 = b * b;
  double X = (a2 * beta) + (b2 * (1.0 - beta));
  return ((X * X) * 0.5) / (a2 + b2);
}

// The whole record of (a_0, b_0, beta_0, beta_1, gamma_0, crossed).
inline record evaluate(double a_0, double b_0, double beta_0, double beta_1, double gamma_0, bool crossed) {
  record r{};
  r.a[0] = a_0;
  r.b[0] = b_0;
  r.beta[0] = beta_0;
  r.beta[1] = beta_1;
  r.gamma[0] = gamma_0;
  if (crossed) {
    r.a[1] = std::sqrt(1.0 - b_0 * b_0);
    r.b[1] = std::sqrt(1.0 - a_0 * a_0);
    r.gamma[1] = 1.0 - gamma_0;
  } else {
    r.a[1] = std::sqrt(1.0 - a_0 * a_0);
    r.b[1] = std::sqrt(1.0 - b_0 * b_0);
    r.gamma[1] = gamma_0;
  }
  r.P[0] = moment(r.a[0], r.b[0], r.beta[0]);
  r.P[1] = moment(r.a[1], r.b[1], r.beta[1]);

  double T0 = mixing(r.a[0], r.b[0], r.beta[0], r.gamma[0]);
  double T1 = mixing(r.a[1], r.b[1], r.beta[1], r.gamma[1]);
  double s = 0.0;
  s = s + r.P[0];
  s = s - T0 * third;
  s = s + r.P[1];
  s = s - T1 * third;
  s = s + third;
  r.s = s;

  double vp = 0.0;
  vp = vp + r.P[0];
  if (corrected(r.a[0], r.b[0])) vp = vp - correction(r.a[0], r.b[0], r.beta[0]);
  vp = vp + r.P[1];
  if (corrected(r.a[1], r.b[1])) vp = vp - correction(r.a[1], r.b[1], r.beta[1]);
  r.vp = vp;
  return r;
}

}  // namespace oracle
