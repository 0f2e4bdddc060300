/*
 * Builds a record by completing component 1, then deriving moments and figures from the stored
 * members.
 */
#include "model/s_vp_tp.hpp"

namespace vpscan {

// With a_0 = 0.6 and b_0 = 0, direct gives a_1 = 0.8, b_1 = 1; crossed gives a_1 = 1, b_1 = 0.8.
s_vp_tp::s_vp_tp(double a_0, double b_0, double beta_0, double beta_1, double gamma_0, bool crossed, moment_mode mode)
    : s(0.0),
      vp(0.0),
      a{a_0, completed_coefficient(crossed ? b_0 : a_0)},
      b{b_0, completed_coefficient(crossed ? a_0 : b_0)},
      beta{beta_0, beta_1},
      gamma{gamma_0, completed_gamma(gamma_0, crossed)},
      P{0.0, 0.0} {
  // Both moments must precede s and vp, which read P.
  update_P(0, mode);
  update_P(1, mode);
  update_s();
  update_vp();
}

void s_vp_tp::update_P(int i, moment_mode mode) { P[i] = component_moment(a[i], b[i], beta[i], mode); }

void s_vp_tp::update_s() {
  const double t0 = mixing_term_of(a[0], b[0], beta[0], gamma[0]);
  const double t1 = mixing_term_of(a[1], b[1], beta[1], gamma[1]);
  s = figure_s(P[0], t0, P[1], t1);
}

void s_vp_tp::update_vp() {
  vp = figure_vp(P[0], correction_of(a[0], b[0], beta[0]), P[1], correction_of(a[1], b[1], beta[1]));
}

}  // namespace vpscan
