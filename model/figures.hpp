#pragma once

// The record's arithmetic split into pure pieces, so that a sweep can compute what does not depend
// on gamma (or on beta) once and combine it exactly as a record does. Every function keeps the
// record's order of operations.

#include <cmath>

#include "model/moment.hpp"

namespace vpscan {

// Completed coefficient of component 1: sqrt(1 - x^2).
inline double completed_coefficient(double x) { return std::sqrt(1.0 - x * x); }

// Mixing fraction of component 1: gamma_0 (direct pairing) or 1 - gamma_0 (crossed).
inline double completed_gamma(double gamma_0, bool crossed) { return crossed ? 1.0 - gamma_0 : gamma_0; }

// The terms of a fraction f in [0, 1] (a weight beta or a mixing fraction gamma): f, sqrt(f * (1 - f)), 1 - f.
struct fraction_terms {
  double value;
  double sqrt_mix;
  double one_minus;
};

inline fraction_terms fraction_terms_of(double f) {
  const double one_minus = 1.0 - f;
  return {f, std::sqrt(f * one_minus), one_minus};
}

// The products of a component's two coefficients: a^2, b^2 and 2 * a * b.
struct coefficient_terms {
  double a2;
  double b2;
  double ab2;  // (2 * a) * b
};

inline coefficient_terms coefficient_terms_of(double a, double b) { return {a * a, b * b, (2.0 * a) * b}; }

// The gamma-free products of one component's mixing term and correction.
struct mixing_parts {
  double a2_beta;        // a^2 * beta
  double ab2_sqrt_beta;  // ((2 * a) * b) * sqrt(beta * (1 - beta))
  double b2_one_minus;   // b^2 * (1 - beta)
};

#include "model/lane_arith-inl.h"

inline mixing_parts mixing_parts_of(const coefficient_terms& c, const fraction_terms& beta) {
  const auto p = mixing_products_of(c.a2, c.ab2, c.b2, beta.value, beta.sqrt_mix, beta.one_minus);
  return {p.a2_beta, p.ab2_sqrt_beta, p.b2_one_minus};
}

// Mixing term T of one component for the mixing fraction gamma, summed in the record's order.
inline double mixing_term(const mixing_parts& p, const fraction_terms& gamma) {
  return mixing_sum(p.a2_beta, p.ab2_sqrt_beta, p.b2_one_minus, gamma.value, gamma.sqrt_mix, gamma.one_minus);
}

// Whether a component has a correction in vp: either coefficient above default_eps_a in magnitude.
inline bool has_correction(double a, double b) { return std::fabs(a) > default_eps_a || std::fabs(b) > default_eps_a; }

// Correction C of one component, (X^2 * 0.5) / (a^2 + b^2) with X = a^2 beta + b^2 (1 - beta);
// exactly 0 when it has none, which subtracts as nothing (x - 0 is x bit for bit, -0 included).
inline double correction(bool has, const coefficient_terms& c, const mixing_parts& p) {
  return has ? correction_sum(p.a2_beta, p.b2_one_minus, c.a2 + c.b2, 0.5) : 0.0;
}

// The mixing term and the correction of one component straight from its coefficients and fractions.
inline double mixing_term_of(double a, double b, double beta, double gamma) {
  return mixing_term(mixing_parts_of(coefficient_terms_of(a, b), fraction_terms_of(beta)), fraction_terms_of(gamma));
}
inline double correction_of(double a, double b, double beta) {
  const coefficient_terms c = coefficient_terms_of(a, b);
  return correction(has_correction(a, b), c, mixing_parts_of(c, fraction_terms_of(beta)));
}

// Component 0's share of vp: (0 + P_0) - C_0.
inline double vp_partial(double p0, double c0) { return (0.0 + p0) - c0; }

inline double figure_vp(double p0, double c0, double p1, double c1) { return vp_finish(vp_partial(p0, c0), p1, c1); }

// s from both components' moments and mixing terms: 1/3 + (P_0 - T_0 / 3) + (P_1 - T_1 / 3), summed
// from 0 in the order P_0, T_0, P_1, T_1, 1/3.
inline double figure_s(double p0, double t0, double p1, double t1) { return s_sum(p0, t0, p1, t1, 0.0, one_third); }

}  // namespace vpscan
