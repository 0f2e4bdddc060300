#pragma once

// The record's arithmetic split into pure pieces, so that a sweep can compute the parts that do not
// depend on gamma once and combine them with each gamma exactly as a record does. Every function
// keeps the record's order of operations; the templates also accept SIMD vector types that define
// +, - and * as IEEE double operations, and then give the same bits lane by lane.

#include <cmath>

#include "model/moment.hpp"

// Completed coefficient of component 1: sqrt(1 - x^2).
inline double completed_coefficient(double x) { return std::sqrt(1.0 - x * x); }

// The gamma-free products of one component's mixing term and correction.
struct mixing_parts {
  double a2_beta;         // a^2 * beta
  double ab2_sqrt_beta;   // ((2 * a) * b) * sqrt(beta * (1 - beta))
  double b2_one_minus;    // b^2 * (1 - beta)
};

inline mixing_parts mixing_parts_of(double a, double b, double beta) {
  const double one_minus_beta = 1.0 - beta;
  return {(a * a) * beta, ((2.0 * a) * b) * std::sqrt(beta * one_minus_beta), (b * b) * one_minus_beta};
}

// The terms of one mixing fraction: gamma, sqrt(gamma * (1 - gamma)) and 1 - gamma.
struct gamma_terms {
  double gamma;
  double sqrt_mix;
  double one_minus;
};

inline gamma_terms gamma_terms_of(double gamma) {
  const double one_minus = 1.0 - gamma;
  return {gamma, std::sqrt(gamma * one_minus), one_minus};
}

// Mixing fraction of component 1: gamma_0 (direct pairing) or 1 - gamma_0 (crossed).
inline double completed_gamma(double gamma_0, bool crossed) { return crossed ? 1.0 - gamma_0 : gamma_0; }

// Mixing term T of one component, summed in the record's order.
inline double mixing_term(const mixing_parts& p, const gamma_terms& g) {
  double t = p.a2_beta * g.gamma;
  t = t + p.ab2_sqrt_beta * g.sqrt_mix;
  t = t + p.b2_one_minus * g.one_minus;
  t = t + p.a2_beta;
  return t + p.b2_one_minus;
}

// Whether a component has a correction in vp: either coefficient above default_eps_a in magnitude.
inline bool has_correction(double a, double b) {
  return std::fabs(a) > default_eps_a || std::fabs(b) > default_eps_a;
}

// Correction C of one component, (X^2 * 0.5) / (a^2 + b^2); exactly 0 when it has none, which
// subtracts as nothing (x - 0 is x bit for bit, -0 included).
inline double correction(double a, double b, const mixing_parts& p) {
  if (!has_correction(a, b)) return 0.0;
  const double x = p.a2_beta + p.b2_one_minus;
  return ((x * x) * 0.5) / (a * a + b * b);
}

// Component 0's share of vp: (0 + P_0) - C_0.
inline double vp_partial(double p0, double c0) { return (0.0 + p0) - c0; }

// vp from component 0's share and component 1: (partial + P_1) - C_1.
template <class T>
inline T vp_finish(T partial, T p1, T c1) {
  return (partial + p1) - c1;
}

inline double figure_vp(double p0, double c0, double p1, double c1) {
  return vp_finish(vp_partial(p0, c0), p1, c1);
}

// Component 0's share of s: (0 + P_0) - T_0 / 3.
inline double s_partial(double p0, double t0) { return (0.0 + p0) - t0 * one_third; }

// s from component 0's share and component 1: ((partial + P_1) - T_1 / 3) + 1/3.
inline double s_finish(double partial, double p1, double t1) { return ((partial + p1) - t1 * one_third) + one_third; }

inline double figure_s(double p0, double t0, double p1, double t1) { return s_finish(s_partial(p0, t0), p1, t1); }
