// The proven enclosures of sin, cos and log1p: they hold 60-digit mpmath values at hard arguments and
// MPFR's values at many more, each within a few ulps; and the constants they rest on hold pi/2 and
// ln 2. Every comparison with an exact value is made in MPFR, never through a rounded double.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frontier/elementary_enclosures.hpp"
#include "frontier/interval.hpp"
#include "tests/support/mpfr_number.hpp"

namespace vpscan {

namespace {

constexpr mpfr_prec_t exact_bits = 256;

// Whether enclosure holds the exact value, and how many ulps of its size it spans at most.
void expect_holds(const interval& enclosure, mpfr_ptr value, double ulps) {
  EXPECT_LE(mpfr_cmp_d(value, enclosure.hi), 0) << "above the enclosure's upper end " << enclosure.hi;
  EXPECT_GE(mpfr_cmp_d(value, enclosure.lo), 0) << "below the enclosure's lower end " << enclosure.lo;
  const double size = std::max(std::fabs(enclosure.lo), std::fabs(enclosure.hi));
  const double ulp = std::max(size * 0x1p-52, std::numeric_limits<double>::denorm_min());
  EXPECT_LE(enclosure.hi - enclosure.lo, ulps * ulp) << "[" << enclosure.lo << ", " << enclosure.hi << "]";
}

TEST(ElementaryEnclosures, TheConstantsHoldPiOverTwoAndLnTwo) {
  mpfr_number pi_half(exact_bits), ln2(exact_bits);
  mpfr_const_pi(pi_half.get(), MPFR_RNDN);
  mpfr_div_ui(pi_half.get(), pi_half.get(), 2, MPFR_RNDN);
  mpfr_const_log2(ln2.get(), MPFR_RNDN);
  EXPECT_GT(mpfr_cmp_d(pi_half.get(), half_pi_enclosure.lo), 0);
  EXPECT_LT(mpfr_cmp_d(pi_half.get(), half_pi_enclosure.hi), 0);
  mpfr_number rest(exact_bits);
  mpfr_sub_d(rest.get(), pi_half.get(), quarter_turn, MPFR_RNDN);  // exact at 256 bits
  EXPECT_GT(mpfr_cmp_d(rest.get(), half_pi_rest.lo), 0);
  EXPECT_LT(mpfr_cmp_d(rest.get(), half_pi_rest.hi), 0);
  EXPECT_GT(mpfr_cmp_d(ln2.get(), ln2_enclosure.lo), 0);
  EXPECT_LT(mpfr_cmp_d(ln2.get(), ln2_enclosure.hi), 0);
  EXPECT_EQ(std::nextafter(ln2_enclosure.lo, 1.0), ln2_enclosure.hi);
}

TEST(ElementaryEnclosures, HardArgumentsHoldTheMpmathValues) {
  std::ifstream in(ELEMENTARY_TABLE_PATH);
  ASSERT_TRUE(in.good());
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, decimal, hex, value;
    fields >> name >> decimal >> hex >> value;
    const double x = std::strtod(hex.c_str(), nullptr);
    SCOPED_TRACE(line);
    mpfr_number v(exact_bits);
    ASSERT_EQ(mpfr_set_str(v.get(), value.c_str(), 10, MPFR_RNDN), 0);
    const interval e = name == "sin" ? proven_sin(x) : name == "cos" ? proven_cos(x) : proven_log1p(x);
    expect_holds(e, v.get(), 16.0);
    ++rows;
  }
  EXPECT_GE(rows, 60);
}

TEST(ElementaryEnclosures, ManyArgumentsHoldTheMpfrValues) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  mpfr_number in(exact_bits), out(exact_bits);
  for (int i = 0; i < 20000; ++i) {
    // Angles spread evenly and crowded at both ends; log1p over 600 binades.
    const double u = unit(rng);
    const double t = i % 3 == 0 ? u * 1.5707963267948966
                     : i % 3 == 1 ? std::ldexp(u, -static_cast<int>(60 * unit(rng)))
                                  : 1.5707963267948966 - std::ldexp(u, -static_cast<int>(50 * unit(rng)));
    const double x = std::ldexp(u, static_cast<int>(600 * unit(rng)) - 300);
    SCOPED_TRACE(::testing::Message() << std::hexfloat << t << " " << x);
    mpfr_set_d(in.get(), t, MPFR_RNDN);
    mpfr_sin(out.get(), in.get(), MPFR_RNDN);
    expect_holds(proven_sin(t), out.get(), 16.0);
    mpfr_cos(out.get(), in.get(), MPFR_RNDN);
    expect_holds(proven_cos(t), out.get(), 16.0);
    mpfr_set_d(in.get(), x, MPFR_RNDN);
    mpfr_log1p(out.get(), in.get(), MPFR_RNDN);
    expect_holds(proven_log1p(x), out.get(), 16.0);
  }
}

TEST(ElementaryEnclosures, HornersRuleHoldsThePolynomialForEveryLengthAndSign) {
  // Polynomials of 1 to 41 terms (one chain, and even and odd chains of either parity of the top)
  // with coefficients of random signs and sizes, one of them an interval, at z of [0, 0.9] and at
  // the ends and inside of thin and wide ranges of z: the enclosure holds the exact value, summed in
  // MPFR at 8000 bits from the same doubles (exact), at every coefficient end and z tried.
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  mpfr_number sum(exact_bits);
  mpfr_set_prec(sum.get(), 8000);
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t n = static_cast<std::size_t>(trial % 41);
    std::vector<interval> c(n + 1);
    for (interval& k : c) {
      const double x = std::ldexp(unit(rng) - (trial % 3 == 0 ? 0.0 : 0.5), -static_cast<int>(rng() % 30));
      k = point_interval(x);
    }
    c[n] = hull(c[n], point_interval(c[n].lo * -0.75));  // a remainder's range, both signs
    const double z0 = 0.9 * unit(rng);
    const double z1 = trial % 2 == 0 ? z0 : std::min(0.9, z0 + std::ldexp(unit(rng), -static_cast<int>(rng() % 40)));
    const interval z{z0, z1};
    const interval enclosure = horner_enclosure(c.data(), n, c[n], z);
    for (const double zt : {z0, 0.5 * z0 + 0.5 * z1, z1}) {
      for (const double top : {c[n].lo, c[n].hi}) {
        mpfr_set_d(sum.get(), top, MPFR_RNDN);
        for (std::size_t k = n; k-- > 0;) {
          mpfr_mul_d(sum.get(), sum.get(), zt, MPFR_RNDN);
          mpfr_add_d(sum.get(), sum.get(), c[k].lo, MPFR_RNDN);
        }
        SCOPED_TRACE(::testing::Message() << "n " << n << " z " << std::hexfloat << zt << " top " << top);
        EXPECT_LE(mpfr_cmp_d(sum.get(), enclosure.hi), 0);
        EXPECT_GE(mpfr_cmp_d(sum.get(), enclosure.lo), 0);
      }
    }
  }
  // The caller's rounding to nearest is back: 1/3 rounds down there (not up), 1 + 3/4 ulp up (not
  // down or toward zero).
  volatile double one = 1.0, three_quarters_ulp = 0x1.8p-53;
  EXPECT_EQ(one / 3.0, 0x1.5555555555555p-2);
  EXPECT_EQ(one + three_quarters_ulp, 1.0 + 0x1p-52);
}

TEST(ElementaryEnclosures, IntervalsAndTheDomainsEdges) {
  // Monotone on their domains, so an interval's enclosure is that of its ends.
  const interval angles{0.3, 1.2};
  EXPECT_EQ(proven_sin(angles).lo, proven_sin(0.3).lo);
  EXPECT_EQ(proven_sin(angles).hi, proven_sin(1.2).hi);
  EXPECT_EQ(proven_cos(angles).lo, proven_cos(1.2).lo);
  EXPECT_EQ(proven_cos(angles).hi, proven_cos(0.3).hi);
  // An angle above the double nearest pi/2 stands for pi/2, as for the sides of a box.
  EXPECT_EQ(proven_sin(angle_end).lo, 1.0);
  EXPECT_EQ(proven_cos(angle_end).hi, 0.0);
  EXPECT_EQ(proven_sin(0.0).hi, 0.0);
  EXPECT_EQ(proven_cos(0.0).lo, 1.0);
  EXPECT_EQ(proven_log1p(0.0).lo, 0.0);
  EXPECT_EQ(proven_log1p(0.0).hi, 0.0);
  // Outside their domains, the whole line (log1p) or the range of the function (sin, cos).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(proven_log1p(-1e-300).lo, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(proven_log1p(nan).hi, std::numeric_limits<double>::infinity());
  EXPECT_EQ(proven_sin(nan).lo, 0.0);
  EXPECT_EQ(proven_sin(nan).hi, 1.0);
  EXPECT_EQ(proven_log1p(std::numeric_limits<double>::infinity()).hi, std::numeric_limits<double>::infinity());
}

}  // namespace

}  // namespace vpscan
