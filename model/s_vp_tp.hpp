#pragma once

// One model point: component 0 in full and the weight of component 1, component 1 completed by the
// pairing, both component moments and the two figures of merit. Immutable once constructed.

#include "model/accurate_moment.hpp"
#include "model/figures.hpp"
#include "model/moment.hpp"

namespace vpscan {

class s_vp_tp {
 public:
  double s;
  double vp;
  double a[2];
  double b[2];
  double beta[2];
  double gamma[2];
  double P[2];

  // Evaluates the record in full: stores the arguments, completes component 1 (direct: a_1 from a_0,
  // b_1 from b_0, gamma_1 = gamma_0; crossed: a_1 from b_0, b_1 from a_0, gamma_1 = 1 - gamma_0),
  // then P_0, P_1, s, vp in that order; mode picks the evaluation of both moments.
  s_vp_tp(double a_0, double b_0, double beta_0, double beta_1, double gamma_0, bool crossed,
          moment_mode mode = moment_mode::strict);

  // Sets P_i from a_i, b_i, beta_i by the moment of the given mode.
  void update_P(int i, moment_mode mode = moment_mode::strict);
  // Sets s from a, b, beta, gamma and P.
  void update_s();
  // Sets vp from a, b, beta and P.
  void update_vp();
};

}  // namespace vpscan
