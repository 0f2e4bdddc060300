// The terms of the frontier's bounds: enclosures of the series F hold the mpmath values; the
// interval gradients of the figures hold the double gradients and keep exact what does not vary.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>

#include "frontier/frontier_terms.hpp"
#include "frontier/interval.hpp"

namespace vpscan {

namespace {

TEST(FrontierSeries, EnclosuresHoldTheMpmathValues) {
  struct reference {
    double t;
    const char* f;
    const char* f_prime;
  };
  // F(t) = 2 sum_{j>=1} t^(2j-2) / ((2j-1)(2j+1)(2j+3)) and F', by mpmath to 40 digits; t = 0.6 is
  // the switch from the series to the closed form, and F(1) = F'(1) = 1/6.
  const reference table[] = {
      {0.0, "0.1333333333333333333333333333333333333333", "0"},
      {0.3, "0.1351012593206596279912728145546914880027", "0.01215927986164063454035585056092110100147"},
      {0.6, "0.1411814723423148107552027936897798427332", "0.03016832030814048115241068735960467808532"},
      {0.9, "0.1558650966036487706409773853687512728188", "0.07948486489694922620451123959999317868901"},
      {1.0, "0.1666666666666666666666666666666666666667", "0.1666666666666666666666666666666666666667"},
  };
  for (const reference& r : table) {
    SCOPED_TRACE(r.t);
    for (const double sign : {1.0, -1.0}) {
      const interval f = series_f(point_interval(sign * r.t));
      const double want = std::strtod(r.f, nullptr);
      EXPECT_LE(f.lo, want);
      EXPECT_GE(f.hi, want);
      EXPECT_LT(f.hi - f.lo, 1e-14);
      const interval fp = series_f_prime(point_interval(sign * r.t));
      const double want_prime = sign * std::strtod(r.f_prime, nullptr);
      EXPECT_LE(fp.lo, want_prime);
      EXPECT_GE(fp.hi, want_prime);
      EXPECT_LT(fp.hi - fp.lo, 1e-12);
      EXPECT_NEAR(series_f(sign * r.t), want, 1e-15);
    }
  }
  // Either side of the switch the two forms agree closely: the enclosures overlap.
  const interval below = series_f(point_interval(0.6)), above = series_f(point_interval(std::nextafter(0.6, 1.0)));
  EXPECT_LE(below.lo, above.hi);
  EXPECT_LT(above.lo - below.hi, 1e-15);
}

// Random boxes, some astride the diagonal a_0 = b_0: at points inside, every component of the
// gradients of s, vp and the per-component ratios and shares (dual4 of doubles) lies in the box's
// interval gradient (up to the double evaluation's rounding), and a component's piece that does not
// depend on the other component's weight has that gradient component exactly zero.
TEST(FrontierDuals, IntervalGradientsHoldThePointGradientsAndExactZeros) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 400; ++trial) {
    const bool crossed = trial % 2 == 1;
    const double w = std::pow(10.0, -1.0 - 5.0 * unit(rng));
    std::array<interval, 4> side{};
    for (std::size_t k = 0; k < 4; ++k) {
      const double lo = (k < 2 ? 0.1 + 1.3 * unit(rng) : 0.05 + 0.85 * unit(rng));
      side[k] = {lo, lo + w * (0.1 + unit(rng))};
    }
    if (trial % 3 == 0) side[1] = side[0];
    using idual = dual4<interval>;
    const idual ta = coordinate(side[0], 0), tb = coordinate(side[1], 1);
    const frontier_values<idual> box = frontier_figures(sin_quarter(ta), cos_quarter(ta), sin_quarter(tb),
                                                        cos_quarter(tb), coordinate(side[2], 2),
                                                        coordinate(side[3], 3), crossed);
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    for (std::size_t i : {0u, 1u}) {
      const idual& ratio = i == 0 ? box.ratio0 : box.ratio1;
      const idual& share = i == 0 ? box.share0 : box.share1;
      const std::size_t other_weight = i == 0 ? 3 : 2;
      for (const idual* piece : {&ratio, &share}) {
        EXPECT_EQ(piece->d[other_weight].lo, 0.0);
        EXPECT_EQ(piece->d[other_weight].hi, 0.0);
      }
    }
    for (int n = 0; n < 6; ++n) {
      std::array<double, 4> x{};
      for (std::size_t k = 0; k < 4; ++k) x[k] = side[k].lo + width(side[k]) * unit(rng);
      using ddual = dual4<double>;
      const ddual pa = coordinate(x[0], 0), pb = coordinate(x[1], 1);
      const frontier_values<ddual> at = frontier_figures(sin_quarter(pa), cos_quarter(pa), sin_quarter(pb),
                                                         cos_quarter(pb), coordinate(x[2], 2), coordinate(x[3], 3),
                                                         crossed);
      const std::pair<const ddual*, const idual*> pairs[] = {{&at.s, &box.s},           {&at.vp, &box.vp},
                                                            {&at.ratio0, &box.ratio0}, {&at.ratio1, &box.ratio1},
                                                            {&at.share0, &box.share0}, {&at.share1, &box.share1}};
      for (std::size_t p = 0; p < 6; ++p) {
        for (std::size_t k = 0; k < 4; ++k) {
          const double g = pairs[p].first->d[k];
          const double slack = 1e-9 * (1.0 + std::fabs(g));
          EXPECT_GE(g, pairs[p].second->d[k].lo - slack) << "piece " << p << " side " << k;
          EXPECT_LE(g, pairs[p].second->d[k].hi + slack) << "piece " << p << " side " << k;
        }
      }
    }
  }
}

}  // namespace

}  // namespace vpscan
