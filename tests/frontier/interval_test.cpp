// Interval arithmetic: every operation encloses the exact result, whatever the signs.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "frontier/interval.hpp"
#include "tests/support/mpfr_number.hpp"

namespace vpscan {

namespace {

TEST(FrontierInterval, OperationsEncloseTheExactResult) {
  // 0.1 + 0.2 and 1 / 3 are inexact: the exact results lie strictly inside the widened bounds.
  const interval sum = point_interval(0.1) + point_interval(0.2);
  EXPECT_LT(sum.lo, 0.1 + 0.2);
  EXPECT_GT(sum.hi, 0.1 + 0.2);
  const interval third = point_interval(1.0) / point_interval(3.0);
  EXPECT_LE(third.lo, 1.0 / 3.0);  // the double nearest 1/3 lies below 1/3
  EXPECT_GT(third.hi, 1.0 / 3.0);
  EXPECT_EQ(next_up(1.0), 1.0 + 0x1p-52);
  EXPECT_EQ(next_down(1.0), 1.0 - 0x1p-53);
  EXPECT_EQ(next_down(0.0), -std::numeric_limits<double>::denorm_min());
  // Products of every sign pattern, a divisor holding zero, and squares across zero.
  const interval m = interval{-2.0, 3.0} * interval{-5.0, 4.0};
  EXPECT_LE(m.lo, -15.0);
  EXPECT_GE(m.hi, 12.0);
  EXPECT_EQ((interval{1.0, 2.0} / interval{-1.0, 1.0}).hi, std::numeric_limits<double>::infinity());
  const interval sq = sqr(interval{-3.0, 2.0});
  EXPECT_EQ(sq.lo, 0.0);
  EXPECT_GE(sq.hi, 9.0);
  EXPECT_EQ((interval{0.0, 0.0} * entire_interval()).hi, 0.0);
  EXPECT_EQ(sqrt(interval{-1e-300, 4.0}).lo, 0.0);
}

// One step of the bits toward minus infinity, written out case by case: the reference of next_down.
double stepped_down(double x) {
  if (!(x > -std::numeric_limits<double>::infinity())) return x;
  if (x == 0.0) return -std::numeric_limits<double>::denorm_min();
  const auto bits = std::bit_cast<std::uint64_t>(x);
  return std::bit_cast<double>(x > 0.0 ? bits - 1 : bits + 1);
}

// Equal bits, or both NaN.
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b)); }

// Doubles where the steps and the sign cases change: zeros, subnormals, the normal range's ends,
// powers of two and their neighbours, infinities and NaN.
std::vector<double> edge_values() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> magnitudes = {0.0, std::numeric_limits<double>::denorm_min(), 0x1p-1022 - 0x1p-1074,
                                          0x1p-1022, 0.5, 1.0, 1.0 + 0x1p-52, 3.0, 0x1p1023,
                                          std::numeric_limits<double>::max(), inf};
  std::vector<double> v;
  for (const double m : magnitudes) {
    v.push_back(m);
    v.push_back(-m);
  }
  v.push_back(std::numeric_limits<double>::quiet_NaN());
  return v;
}

TEST(FrontierInterval, NextStepsMatchTheBitStepsEverywhere) {
  std::vector<double> xs = edge_values();
  std::mt19937_64 rng(5);
  for (int i = 0; i < 200000; ++i) xs.push_back(std::bit_cast<double>(rng()));  // every binade, both signs
  for (const double x : xs) {
    ASSERT_TRUE(same(next_down(x), stepped_down(x))) << std::hexfloat << x;
    ASSERT_TRUE(same(next_up(x), -stepped_down(-x))) << std::hexfloat << x;
  }
}

// Products of two doubles are exact in MPFR numbers of this many bits.
constexpr mpfr_prec_t wide_bits = 300;

TEST(FrontierInterval, ProductsAndQuotientsHoldEveryExactCorner) {
  // Every interval of two finite edge values against every other, and random intervals of every
  // sign pattern and size: the product holds each exact corner product (so, being bilinear, the
  // whole range), the quotient by a divisor of one sign each corner quotient rounded outward at 300
  // bits; each ends at most two doubles beyond the corners. An exact zero factor gives exactly zero,
  // a divisor holding zero or a NaN end the entire line.
  std::vector<double> v;
  for (const double x : edge_values()) {
    if (std::isfinite(x)) v.push_back(x);
  }
  std::vector<interval> xs;
  for (const double lo : v) {
    for (const double hi : v) {
      if (lo <= hi) xs.push_back({lo, hi});
    }
  }
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200; ++i) {
    const double a = std::ldexp(unit(rng), static_cast<int>(rng() % 40) - 20);
    const double b = std::ldexp(unit(rng), static_cast<int>(rng() % 40) - 20);
    xs.push_back({std::min(a, b), std::max(a, b)});
  }
  mpfr_number exact(wide_bits), low(wide_bits), high(wide_bits);
  const auto within = [](const interval& r, mpfr_ptr lo_end, mpfr_ptr hi_end) {
    return mpfr_cmp_d(lo_end, r.lo) >= 0 && mpfr_cmp_d(hi_end, r.hi) <= 0;
  };
  for (const interval& a : xs) {
    for (const interval& b : xs) {
      SCOPED_TRACE(::testing::Message() << std::hexfloat << "[" << a.lo << ", " << a.hi << "] [" << b.lo << ", " << b.hi << "]");
      const interval p = a * b;
      if ((a.lo == 0.0 && a.hi == 0.0) || (b.lo == 0.0 && b.hi == 0.0)) {
        ASSERT_TRUE(p.lo == 0.0 && p.hi == 0.0);
      } else if (std::isfinite(p.lo) && std::isfinite(p.hi)) {
        double least = std::numeric_limits<double>::infinity(), most = -least;
        for (const double x : {a.lo, a.hi}) {
          for (const double y : {b.lo, b.hi}) {
            mpfr_set_d(exact.get(), x, MPFR_RNDN);
            mpfr_mul_d(exact.get(), exact.get(), y, MPFR_RNDN);  // exact
            ASSERT_TRUE(within(p, exact.get(), exact.get())) << "product " << p.lo << " " << p.hi;
            least = std::min(least, x * y);
            most = std::max(most, x * y);
          }
        }
        ASSERT_LE(p.hi, next_up(next_up(most)));
        ASSERT_GE(p.lo, next_down(next_down(least)));
      }
      const interval q = a / b;
      if (!(b.lo > 0.0 || b.hi < 0.0)) {
        ASSERT_TRUE(q.lo == -std::numeric_limits<double>::infinity() && q.hi == std::numeric_limits<double>::infinity());
      } else if (std::isfinite(q.lo) && std::isfinite(q.hi)) {
        for (const double x : {a.lo, a.hi}) {
          for (const double y : {b.lo, b.hi}) {
            mpfr_set_d(exact.get(), x, MPFR_RNDN);
            mpfr_div_d(low.get(), exact.get(), y, MPFR_RNDD);
            mpfr_div_d(high.get(), exact.get(), y, MPFR_RNDU);
            ASSERT_TRUE(within(q, low.get(), high.get())) << "quotient " << q.lo << " " << q.hi;
          }
        }
      }
    }
  }
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const interval with_nan{1.0, nan};
  EXPECT_EQ((interval{1.0, 2.0} * with_nan).hi, std::numeric_limits<double>::infinity());
  EXPECT_EQ((interval{-1.0, 2.0} / with_nan).lo, -std::numeric_limits<double>::infinity());
}

}  // namespace

}  // namespace vpscan
