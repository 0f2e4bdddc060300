// Interval arithmetic: every operation encloses the exact result, whatever the signs.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "frontier/interval.hpp"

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

TEST(FrontierInterval, ProductsAndQuotientsMatchTheCornerFormsBitForBit) {
  // Every interval of two edge values (ordered, NaN ends included) against every other, and random
  // intervals of every sign pattern: the sign-case quotient and the product's fast case give the
  // corner forms' bits, the entire line and an exact zero included.
  const std::vector<double> v = edge_values();
  std::vector<interval> xs;
  for (const double lo : v) {
    for (const double hi : v) {
      if (!(lo > hi)) xs.push_back({lo, hi});
    }
  }
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 300; ++i) {
    const double a = std::ldexp(unit(rng), static_cast<int>(rng() % 40) - 20);
    const double b = std::ldexp(unit(rng), static_cast<int>(rng() % 40) - 20);
    xs.push_back({std::min(a, b), std::max(a, b)});
  }
  int finite_cases = 0;
  for (const interval& a : xs) {
    for (const interval& b : xs) {
      const interval p = a * b, q = a / b, rp = corner_product(a, b), rq = corner_quotient(a, b);
      ASSERT_TRUE(same(p.lo, rp.lo) && same(p.hi, rp.hi)) << std::hexfloat << a.lo << " " << a.hi << " * " << b.lo << " " << b.hi;
      ASSERT_TRUE(same(q.lo, rq.lo) && same(q.hi, rq.hi)) << std::hexfloat << a.lo << " " << a.hi << " / " << b.lo << " " << b.hi;
      if (std::isfinite(q.lo) && std::isfinite(q.hi)) ++finite_cases;
    }
  }
  EXPECT_GT(finite_cases, 50000);  // most pairs take the sign cases, not the fall-back
}

}  // namespace

}  // namespace vpscan
