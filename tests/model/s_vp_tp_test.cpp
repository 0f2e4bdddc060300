// The model record s_vp_tp: exact values, completion, and bit identity of every field with an
// independent evaluation.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/moment.hpp"
#include "model/s_vp_tp.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/independent_model.hpp"
#include "tests/support/moment_values.hpp"

namespace vpscan {

namespace {

// 1/12 as the model forms it wherever it is exact: 0.3333333333333333 - 0.25 is exact (Sterbenz), one
// ulp below the double nearest to 1/12.
constexpr double twelfth = one_third - 0.25;

// ---------------------------------------------------------------------------------------------------
// Records whose every field is known exactly.

struct exact_row {
  double a_0, b_0, beta_0, beta_1, gamma_0;
  bool crossed;
  double a_1, b_1, gamma_1, P_0, P_1, s, vp;
};

// Every cell is compared bit for bit, because every operation on these inputs is exact:
//   a_1, b_1:  sqrt(1 - x * x) for x = 0 or 1 is 1 or +0.
//   gamma_1:   0, 0.5 or 1 - 0.
//   P_0, P_1:  coefficients 0 and 1 with beta 0 or 0.5 give products of powers of two (cases 1 and 2:
//              0 or 0.125); a = b = 1 gives 1 * 0.3333333333333333 (case 3).
//   s:         rows 1-4 add and subtract 0, one_third and 2 * one_third, all exact. Rows 5-6 subtract
//              0.75 * one_third twice; that product rounds (a tie, to even) to exactly 0.25, so s ends as
//              one_third - 0.25, exact by Sterbenz: the table's 1/12 is `twelfth`, not the nearest double.
//   vp:        rows 1-4: one_third - 0.25 (the corrected component has X = 1 and a^2 + b^2 = 2, so C = 0.25);
//              rows 5-6: 0.125 - 0.125 + 0.125 - 0.125 = +0.
const exact_row exact_rows[] = {
    {0, 0, 0, 0, 0, true, 1, 1, 1, 0, one_third, one_third, twelfth},
    {0, 0, 0, 0, 0, false, 1, 1, 0, 0, one_third, 0, twelfth},
    {1, 1, 0, 0, 0, true, 0, 0, 1, one_third, 0, 0, twelfth},
    {1, 1, 0, 0, 0, false, 0, 0, 0, one_third, 0, 0, twelfth},
    {0, 1, 0.5, 0.5, 0.5, true, 0, 1, 0.5, 0.125, 0.125, twelfth, 0},
    {0, 1, 0.5, 0.5, 0.5, false, 1, 0, 0.5, 0.125, 0.125, twelfth, 0},
};

TEST(SVpTp, ExactRecords) {
  for (const exact_row& r : exact_rows) {
    SCOPED_TRACE(::testing::Message() << "a_0=" << r.a_0 << " b_0=" << r.b_0 << " beta=" << r.beta_0
                                      << " gamma_0=" << r.gamma_0 << " crossed=" << r.crossed);
    const s_vp_tp rec(r.a_0, r.b_0, r.beta_0, r.beta_1, r.gamma_0, r.crossed);
    EXPECT_PRED_FORMAT2(same_bits, rec.a[0], r.a_0);
    EXPECT_PRED_FORMAT2(same_bits, rec.b[0], r.b_0);
    EXPECT_PRED_FORMAT2(same_bits, rec.beta[0], r.beta_0);
    EXPECT_PRED_FORMAT2(same_bits, rec.beta[1], r.beta_1);
    EXPECT_PRED_FORMAT2(same_bits, rec.gamma[0], r.gamma_0);
    EXPECT_PRED_FORMAT2(same_bits, rec.a[1], r.a_1);
    EXPECT_PRED_FORMAT2(same_bits, rec.b[1], r.b_1);
    EXPECT_PRED_FORMAT2(same_bits, rec.gamma[1], r.gamma_1);
    EXPECT_PRED_FORMAT2(same_bits, rec.P[0], r.P_0);
    EXPECT_PRED_FORMAT2(same_bits, rec.P[1], r.P_1);
    EXPECT_PRED_FORMAT2(same_bits, rec.s, r.s);
    EXPECT_PRED_FORMAT2(same_bits, rec.vp, r.vp);
  }
}

// ---------------------------------------------------------------------------------------------------
// Completion of component 1.

TEST(SVpTp, CompletionIdentities) {
  constexpr int n = 12;
  for (bool crossed : {false, true}) {
    for (int i0 = 0; i0 < n; ++i0) {
      for (int i1 = 0; i1 < n; ++i1) {
        for (int i3 = 0; i3 < n; ++i3) {
          for (int i4 = 0; i4 < n; ++i4) {
            const double a_0 = i0 / (n - 1.0);
            const double b_0 = i1 / (n - 1.0);
            const double beta_1 = i3 / (n - 1.0);
            const double gamma_0 = i4 / (n - 1.0);
            const s_vp_tp r(a_0, b_0, 0.3, beta_1, gamma_0, crossed);
            SCOPED_TRACE(::testing::Message() << "a_0=" << a_0 << " b_0=" << b_0 << " beta_1=" << beta_1
                                              << " gamma_0=" << gamma_0 << " crossed=" << crossed);
            ASSERT_PRED_FORMAT2(same_bits, r.a[0], a_0);
            ASSERT_PRED_FORMAT2(same_bits, r.b[0], b_0);
            ASSERT_PRED_FORMAT2(same_bits, r.beta[0], 0.3);
            ASSERT_PRED_FORMAT2(same_bits, r.beta[1], beta_1);
            ASSERT_PRED_FORMAT2(same_bits, r.gamma[0], gamma_0);
            ASSERT_GE(r.a[1], 0.0);
            ASSERT_GE(r.b[1], 0.0);
            // The coefficient completed from a_0 (b_1 when crossed) and the one from b_0.
            const double from_a = crossed ? r.b[1] : r.a[1];
            const double from_b = crossed ? r.a[1] : r.b[1];
            ASSERT_NEAR(a_0 * a_0 + from_a * from_a, 1.0, 4 * ulp1);
            ASSERT_NEAR(b_0 * b_0 + from_b * from_b, 1.0, 4 * ulp1);
            if (a_0 == 1.0) {
              ASSERT_PRED_FORMAT2(same_bits, from_a, 0.0);
            }
            if (b_0 == 1.0) {
              ASSERT_PRED_FORMAT2(same_bits, from_b, 0.0);
            }
            if (crossed) {
              ASSERT_NEAR(r.gamma[0] + r.gamma[1], 1.0, ulp1);
            } else {
              ASSERT_PRED_FORMAT2(same_bits, r.gamma[1], r.gamma[0]);
            }
          }
        }
      }
    }
  }
}

// With a_0 and b_0 equal to 0 and 1 (either order) both components have one zero coefficient: vp is zero
// up to a rounding residue of either sign, small enough to land in the lowest slot.
TEST(SVpTp, VpVanishesWithZeroAndOneCoefficients) {
  for (bool crossed : {false, true}) {
    for (int k0 = 0; k0 < 100; ++k0) {
      for (int k1 = 0; k1 < 100; ++k1) {
        const double beta_0 = k0 / 99.0;
        const double beta_1 = k1 / 99.0;
        const s_vp_tp r01(0, 1, beta_0, beta_1, 0.25, crossed);
        const s_vp_tp r10(1, 0, beta_0, beta_1, 0.25, crossed);
        ASSERT_LE(std::fabs(r01.vp), 1e-16) << "beta_0=" << beta_0 << " beta_1=" << beta_1;
        ASSERT_LE(std::fabs(r10.vp), 1e-16) << "beta_0=" << beta_0 << " beta_1=" << beta_1;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Every field bit for bit against the independent evaluation.

struct point {
  double a_0, b_0, beta_0, beta_1, gamma_0;
  bool crossed;
};

constexpr const char* field_names[12] = {"s",      "vp",     "a_0",     "a_1",     "b_0", "b_1",
                                         "beta_0", "beta_1", "gamma_0", "gamma_1", "P_0", "P_1"};

// Collects the mismatches of many points and reports the first few in full.
class oracle_check {
 public:
  void run(const point& p) {
    ++points_;
    const s_vp_tp got(p.a_0, p.b_0, p.beta_0, p.beta_1, p.gamma_0, p.crossed);
    const oracle::record want = oracle::evaluate(p.a_0, p.b_0, p.beta_0, p.beta_1, p.gamma_0, p.crossed);
    const std::array<double, 12> g = {got.s,       got.vp,      got.a[0],     got.a[1],     got.b[0], got.b[1],
                                      got.beta[0], got.beta[1], got.gamma[0], got.gamma[1], got.P[0], got.P[1]};
    const std::array<double, 12> w = {want.s,       want.vp,      want.a[0],     want.a[1],     want.b[0], want.b[1],
                                      want.beta[0], want.beta[1], want.gamma[0], want.gamma[1], want.P[0], want.P[1]};
    bool bad = false;
    for (std::size_t f = 0; f < 12; ++f) {
      if (bits(g[f]) == bits(w[f])) continue;
      bad = true;
      if (reported_ < 10) {
        report_ += "  (" + show(p.a_0) + ", " + show(p.b_0) + ", " + show(p.beta_0) + ", " + show(p.beta_1) + ", " +
                   show(p.gamma_0) + (p.crossed ? ", crossed" : ", direct") + ") " + field_names[f] + ": expected " +
                   show(w[f]) + ", got " + show(g[f]) + "\n";
      }
    }
    if (bad) {
      ++mismatches_;
      ++reported_;
    }
  }

  void expect_clean() const {
    EXPECT_GT(points_, 0u);
    EXPECT_EQ(mismatches_, 0u) << mismatches_ << " of " << points_ << " points differ; the first:\n" << report_;
  }

 private:
  std::size_t points_ = 0;
  std::size_t mismatches_ = 0;
  std::size_t reported_ = 0;
  std::string report_;
};

class OracleGrid : public ::testing::TestWithParam<int> {};

TEST_P(OracleGrid, EveryFieldBitIdentical) {
  const int n = GetParam();
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(i / (n - 1.0));
  oracle_check check;
  for (bool crossed : {false, true}) {
    for (double a_0 : v) {
      for (double b_0 : v) {
        for (double beta_0 : v) {
          for (double beta_1 : v) {
            for (double gamma_0 : v) check.run({a_0, b_0, beta_0, beta_1, gamma_0, crossed});
          }
        }
      }
    }
  }
  check.expect_clean();
}

// Nine values per axis are exact binary fractions (eighths), twelve are not.
INSTANTIATE_TEST_SUITE_P(ValuesPerAxis, OracleGrid, ::testing::Values(9, 12));

// Uniform in [0, 1) from the top 53 bits, so the points do not depend on the standard library.
double unit(std::mt19937_64& gen) { return static_cast<double>(gen() >> 11) * 0x1p-53; }

TEST(Oracle, RandomPointsBitIdentical) {
  std::mt19937_64 gen(20240611);
  oracle_check check;
  for (int i = 0; i < 100000; ++i) {
    const point p{unit(gen), unit(gen), unit(gen), unit(gen), unit(gen), (i & 1) != 0};
    check.run(p);
  }
  // Points of the sweep's own lattice k / 99, whose component 1 includes the ill-conditioned pairs.
  std::uniform_int_distribution<int> index(0, 99);
  for (int i = 0; i < 20000; ++i) {
    double x[5];
    for (double& xi : x) xi = index(gen) / 99.0;
    check.run({x[0], x[1], x[2], x[3], x[4], (i & 1) != 0});
  }
  check.expect_clean();
}

// a_0 close to b_0 (so a_1 close to b_1 too, under either pairing): the case-3 band, its bound and the
// ill-conditioned stretch of the general formula just beyond it.
TEST(Oracle, NearlyEqualCoefficientsBitIdentical) {
  const double bases[] = {0.0, 1e-9, 1e-6, 1e-3, 0.1, 0.5, 0.70710678118655, 0.9, 1.0 - 1e-3, 1.0 - 1e-6, 1.0};
  const double gaps[] = {0.0, 5e-11, 1e-10, 2e-10, 5e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 5.1e-5};
  const double weights[] = {0.0, 0.3, 0.5, 1.0};
  oracle_check check;
  for (double c : bases) {
    for (double d : gaps) {
      for (double other : {c - d, c + d}) {
        if (other < 0.0 || other > 1.0) continue;
        for (bool swap : {false, true}) {
          const double a_0 = swap ? other : c;
          const double b_0 = swap ? c : other;
          for (double beta_0 : weights) {
            for (double beta_1 : weights) {
              for (double gamma_0 : weights) {
                for (bool crossed : {false, true}) check.run({a_0, b_0, beta_0, beta_1, gamma_0, crossed});
              }
            }
          }
        }
      }
    }
  }
  // The exact case-3 boundary pair and its neighbour above, as component 0.
  for (double a_0 : {a_at_bound, next_up(a_at_bound)}) {
    for (bool crossed : {false, true}) check.run({a_0, b_at_bound, 0.2, 0.7, 0.4, crossed});
  }
  check.expect_clean();
}

}  // namespace

}  // namespace vpscan
