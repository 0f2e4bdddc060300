// The component moment: case selection, its bounds and values, through the record, its symmetry and
// its agreement with the correction where one coefficient is zero.

#include <gtest/gtest.h>

#include <cmath>

#include "model/figures.hpp"
#include "model/moment.hpp"
#include "model/s_vp_tp.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/moment_values.hpp"

namespace vpscan {

namespace {

// Agreement to the twelve significant digits of a tabulated value.
::testing::AssertionResult near_12_digits(const char* got_expr, const char* want_expr, double got, double want) {
  if (std::fabs(got - want) <= 5e-12 * std::fabs(want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got_expr << " = " << show(got) << ", expected " << want_expr << " = "
                                       << show(want) << " to 12 significant digits";
}

struct moment_row {
  const char* what;
  double a, b, beta;
  double want;
  bool exact;  // bit for bit; otherwise to the twelve significant digits of want
};

const double a_near_half = 0.50000000005;

// Rows marked inexact either start from inputs that are not representable (0.2, 0.3, 1e-10, ...), so the
// result is close to but not the double of the decimal, or take the general case (logarithm).
const moment_row moment_rows[] = {
    {"case 1", 0, 1, 0.5, 0.125, true},
    {"case 2", 1, 0, 0.5, 0.125, true},
    {"a = b = 0, beta 0", 0, 0, 0, 0, true},
    {"a = b = 0, beta 0.3", 0, 0, 0.3, 0, true},
    {"a = b = 0, beta 0.5", 0, 0, 0.5, 0, true},
    {"a = b = 0, beta 1", 0, 0, 1, 0, true},
    {"a at the zero bound is zero: case 1", 1e-10, 0.5, 0.2, 0.08, false},
    {"both at or below the bound: case 1 (b), not case 2 or 3", 5e-11, 1e-10, 0.5, 1.25e-21, false},
    {"a = 1e-10 is zero: case 1", 1e-10, 5e-11, 0.1, 1.0125e-21, false},
    {"a just above 1e-10 is not zero: case 2", next_up(1e-10), 5e-11, 0.1, 5e-23, false},
    {"a = 2e-10 is not zero: case 2", 2e-10, 5e-11, 0.1, 2e-22, false},
    {"b = 1e-10 is zero: case 2", 5e-10, 1e-10, 0.3, 1.125e-20, false},
    {"b just above 1e-10 is not zero: case 4", 5e-10, next_up(1e-10), 0.3, 1.47886376435611e-20, false},
    {"a = b = 1, beta 0", 1, 1, 0, one_third, true},
    {"a = b = 1, beta 0.25", 1, 1, 0.25, one_third, true},
    {"a = b = 1, beta 0.5", 1, 1, 0.5, one_third, true},
    {"a = b = 1, beta 1", 1, 1, 1, one_third, true},
    {"case 3 uses a (a above b)", a_near_half, 0.5, 0.2, (a_near_half * a_near_half) * one_third, true},
    {"case 3 uses a, to 12 digits", a_near_half, 0.5, 0.2, 0.08333333335, false},
    {"case 3 uses a (a below b)", 0.5, a_near_half, 0.7, 0.25 * one_third, true},
    {"|a - b| = 1e-10 exactly: case 3", a_at_bound, b_at_bound, 0.2, (a_at_bound * a_at_bound) * one_third, true},
    {"|a - b| just above 1e-10: case 4", next_up(a_at_bound), b_at_bound, 0.2, 3.88415866337657e-21, false},
    {"case 4", 0.4, 0.2, 0.6, 0.0370970188114, false},
    {"case 4, exchanged", 0.2, 0.4, 0.4, 0.0370970188114, false},
    {"case 4, scaled by 1e-9", 4e-10, 2e-10, 0.6, 3.70970188114e-20, false},
    {"case 4", 1, 0.5, 0.5, 0.192450417695, false},
    {"case 4", std::sqrt(0.84), std::sqrt(0.96), 0.1, 0.324245489332, false},
    {"case 4", std::sqrt(0.96), std::sqrt(0.84), 0.1, 0.276245489332, false},
    {"case 4", std::sqrt(0.84), std::sqrt(0.96), 0.9, 0.276245489332, false},
    {"case 4 next to case 1", 0.001, 1, 0.3, 0.245000174997, false},
    {"case 4 next to case 2", 1, 0.001, 0.7, 0.245000174997, false},
    {"case 1 at the same point", 0, 1, 0.3, 0.245, false},
};

TEST(ComponentMoment, CasesBoundsAndValues) {
  for (const moment_row& r : moment_rows) {
    SCOPED_TRACE(::testing::Message() << r.what << ": a=" << show(r.a) << " b=" << show(r.b) << " beta=" << r.beta);
    const double got = component_moment(r.a, r.b, r.beta);
    if (r.exact) {
      EXPECT_PRED_FORMAT2(same_bits, got, r.want);
    } else {
      EXPECT_PRED_FORMAT2(near_12_digits, got, r.want);
    }
  }
}

TEST(ComponentMoment, ThroughTheRecord) {
  const s_vp_tp ones(1, 1, 0.3, 0.8, 0.4, false);
  EXPECT_PRED_FORMAT2(same_bits, ones.P[0], one_third);
  EXPECT_PRED_FORMAT2(same_bits, ones.P[1], 0.0);
  for (bool crossed : {false, true}) {
    const s_vp_tp rec(0, 1, 0.5, 0.5, 0.3, crossed);
    EXPECT_PRED_FORMAT2(same_bits, rec.P[0], 0.125) << "crossed=" << crossed;
    EXPECT_PRED_FORMAT2(same_bits, rec.P[1], 0.125) << "crossed=" << crossed;
  }
}

// The moment of (a, b, beta) equals that of (b, a, 1 - beta); away from a = b rounding stays far below 1e-10.
TEST(ComponentMoment, ExchangeSymmetry) {
  for (int i = 1; i <= 20; ++i) {
    for (int j = 1; j <= 20; ++j) {
      if (i == j) continue;
      const double a = i / 20.0;
      const double b = j / 20.0;
      for (int k = 0; k <= 10; ++k) {
        const double beta = k / 10.0;
        const double p = component_moment(a, b, beta);
        const double q = component_moment(b, a, 1.0 - beta);
        EXPECT_NEAR(p, q, 1e-10 * std::fabs(p)) << "a=" << a << " b=" << b << " beta=" << beta;
      }
    }
  }
}

// With one coefficient zero the correction equals the moment in exact arithmetic (cases 1 and 2 against
// the correction of vp), so the two formulas must agree to rounding.
TEST(ComponentMoment, EqualsCorrectionWithOneCoefficientZero) {
  for (int i = 1; i <= 20; ++i) {
    const double x = i / 20.0;
    for (int k = 0; k <= 10; ++k) {
      const double beta = k / 10.0;
      const double p_a = component_moment(x, 0, beta);
      const double c_a = correction_of(x, 0, beta);
      EXPECT_NEAR(p_a, c_a, 4 * ulp1 * p_a) << "a=" << x << " b=0 beta=" << beta;
      const double p_b = component_moment(0, x, beta);
      const double c_b = correction_of(0, x, beta);
      EXPECT_NEAR(p_b, c_b, 4 * ulp1 * p_b) << "a=0 b=" << x << " beta=" << beta;
    }
  }
}

}  // namespace

}  // namespace vpscan
