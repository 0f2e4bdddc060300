// The pure pieces of the figures s and vp: which corrections take part, and the sums that skip them.

#include <gtest/gtest.h>

#include "model/figures.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/moment_values.hpp"

namespace vpscan {

namespace {

// The pure pieces of the figures.

// A correction is used only when a coefficient exceeds default_eps_a in magnitude; the bound counts as zero.
TEST(Figures, CorrectionBound) {
  struct row {
    double a, b;
    bool used;
  };
  const row rows[] = {
      {0, 0, false},      {1e-10, 0, false},         {0, 1e-10, false},         {1e-10, 1e-10, false},
      {-1e-10, 0, false}, {next_up(1e-10), 0, true}, {0, next_up(1e-10), true}, {2e-10, 0, true},
      {0, 2e-10, true},   {2e-10, 2e-10, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "a=" << show(r.a) << " b=" << show(r.b));
    EXPECT_EQ(has_correction(r.a, r.b), r.used);
    const double c = correction_of(r.a, r.b, 0.5);
    if (r.used) {
      EXPECT_GT(c, 0.0);
    } else {
      EXPECT_PRED_FORMAT2(same_bits, c, 0.0);
    }
  }
}

// figure_vp with a zero correction gives the bits of the sum that skips it, signed zeros included.
TEST(Figures, ZeroCorrectionIsSkipped) {
  const double moments[] = {0.0, -0.0, 0.125, -1e-17, 1e-17, 5e-324, -5e-324, one_third, 1e-300};
  const double corrections[] = {0.125, 1e-17, 5e-324, 0.0};  // used ones; +0 arises when X is 0
  for (double p0 : moments) {
    for (double p1 : moments) {
      SCOPED_TRACE(::testing::Message() << "P_0=" << show(p0) << " P_1=" << show(p1));
      double both_skipped = 0.0;
      both_skipped = both_skipped + p0;
      both_skipped = both_skipped + p1;
      EXPECT_PRED_FORMAT2(same_bits, figure_vp(p0, 0.0, p1, 0.0), both_skipped);
      for (double c : corrections) {
        double first_skipped = 0.0;
        first_skipped = first_skipped + p0;
        first_skipped = first_skipped + p1;
        first_skipped = first_skipped - c;
        EXPECT_PRED_FORMAT2(same_bits, figure_vp(p0, 0.0, p1, c), first_skipped) << "C_1=" << show(c);
        double second_skipped = 0.0;
        second_skipped = second_skipped + p0;
        second_skipped = second_skipped - c;
        second_skipped = second_skipped + p1;
        EXPECT_PRED_FORMAT2(same_bits, figure_vp(p0, c, p1, 0.0), second_skipped) << "C_0=" << show(c);
      }
    }
  }
}

}  // namespace

}  // namespace vpscan
