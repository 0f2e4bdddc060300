// The terms of the frontier's bounds: enclosures of the series F hold the mpmath values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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

}  // namespace

}  // namespace vpscan
