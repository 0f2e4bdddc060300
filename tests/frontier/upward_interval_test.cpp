// Intervals rounded upward: each operation, run inside an upward_rounding scope, gives exactly the
// directed roundings of the exact extreme values (checked in MPFR), and the box figures evaluated
// that way lie within those of the outward-rounded intervals, at every size of box. Built with
// -frounding-math, as the library's upward files are.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "frontier/frontier_terms.hpp"
#include "frontier/interval.hpp"
#include "frontier/upward_figures.hpp"
#include "frontier/upward_forms.hpp"
#include "frontier/upward_rounding.hpp"
#include "tests/support/mpfr_number.hpp"

#if defined(VPSCAN_UPWARD_ROUNDING)
#include "frontier/upward_interval.hpp"
#endif

namespace vpscan {

namespace {

TEST(UpwardFigures, LieWithinTheOutwardRoundedFigures) {
  // Every interval of the upward figures, value and gradient, lies within the outward-rounded one
  // (each upward operation is the tightest rounding of the same formula) but for the rounding of F
  // and F' (up to a few hundred ulps where their closed forms cancel), as they are enclosed at the
  // ends of their own argument's enclosure; most are narrower. The
  // thread rounds to nearest after them. Boxes from 1e-1 down to a point, astride the diagonal and
  // at the faces.
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::size_t narrower = 0, compared = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const bool crossed = trial % 2 == 1;
    const double w = trial % 5 == 4 ? 0.0 : std::pow(10.0, -1.0 - 12.0 * unit(rng));
    std::array<interval, 4> side{};
    for (std::size_t k = 0; k < 4; ++k) {
      const double top = k < 2 ? quarter_turn : 1.0;
      double lo = (top - w) * unit(rng);
      if (trial % 7 == 3) lo = k % 2 == 0 ? 0.0 : top - w;
      side[k] = {lo, lo + w};
    }
    if (trial % 3 == 0) side[1] = side[0];
    using idual = dual4<interval>;
    const idual ta = coordinate(side[0], 0), tb = coordinate(side[1], 1);
    const std::array<idual, 6> in{sin_quarter(ta),        cos_quarter(ta),        sin_quarter(tb), cos_quarter(tb),
                                  coordinate(side[2], 2), coordinate(side[3], 3)};
    const frontier_values<idual> outward = frontier_figures(in[0], in[1], in[2], in[3], in[4], in[5], crossed);
    const frontier_values<idual> upward = upward_figures(in, crossed);
    const std::array<interval, 6> centre{in[0].v, in[1].v, in[2].v, in[3].v, in[4].v, in[5].v};
    const frontier_values<interval> upward_plain = upward_figures(centre, crossed);
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    const std::pair<const idual*, const idual*> pairs[] = {
        {&outward.s, &upward.s},           {&outward.s_bar, &upward.s_bar},   {&outward.vp, &upward.vp},
        {&outward.ratio0, &upward.ratio0}, {&outward.ratio1, &upward.ratio1}, {&outward.share0, &upward.share0},
        {&outward.share1, &upward.share1}};
    const interval plain[] = {upward_plain.s,      upward_plain.s_bar,  upward_plain.vp,    upward_plain.ratio0,
                              upward_plain.ratio1, upward_plain.share0, upward_plain.share1};
    for (std::size_t p = 0; p < 7; ++p) {
      for (std::size_t k = 0; k < 5; ++k) {
        const interval& o = k == 0 ? pairs[p].first->v : pairs[p].first->d[k - 1];
        const interval& u = k == 0 ? pairs[p].second->v : pairs[p].second->d[k - 1];
        const double slack = 0x1p-41 * std::max(std::fabs(o.lo), std::fabs(o.hi));
        ASSERT_TRUE(o.lo - slack <= u.lo && u.hi <= o.hi + slack) << "piece " << p << " part " << k << std::hexfloat << " [" << o.lo
                                                  << ", " << o.hi << "] [" << u.lo << ", " << u.hi << "]";
        ++compared;
        if (std::isfinite(o.lo) && std::isfinite(o.hi) && width(u) < width(o)) ++narrower;
      }
      // The figures without gradients are those of the duals' values.
      ASSERT_EQ(plain[p].lo, pairs[p].second->v.lo) << "piece " << p;
      ASSERT_EQ(plain[p].hi, pairs[p].second->v.hi) << "piece " << p;
    }
  }
  volatile double one = 1.0, three_quarters_ulp = 0x1.8p-53;
  EXPECT_EQ(one / 3.0, 0x1.5555555555555p-2);
  EXPECT_EQ(one + three_quarters_ulp, 1.0 + 0x1p-52);
#if defined(VPSCAN_UPWARD_ROUNDING)
  EXPECT_GT(narrower, compared / 4);  // and tighter: rounding by one step, not by one and a double
#endif
}

// An interval of random ends: of either sign or astride zero, of magnitudes 2^-30 to 2^30, or exactly zero.
interval random_interval(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  if (rng() % 8 == 0) return {0.0, 0.0};
  const double a = std::ldexp(unit(rng), static_cast<int>(rng() % 60) - 30);
  const double b = rng() % 3 == 0 ? a : std::ldexp(unit(rng), static_cast<int>(rng() % 60) - 30);
  return {std::min(a, b), std::max(a, b)};
}

TEST(UpwardForms, MeanValueSumsHoldTheExactSumsAndLieWithinTheOutwardSums) {
  // c + sum_i g_i o_i and (c + l c_vp) + sum_i (g_i + l g_vp_i) o_i: the sums hold the exact value at
  // random choices of ends (MPFR, exact), and lie within the same sums rounded outward.
  std::mt19937_64 rng(31);
  mpfr_t exact, term;
  mpfr_init2(exact, 2200);
  mpfr_init2(term, 2200);
  for (int trial = 0; trial < 400; ++trial) {
    const interval centre[2] = {random_interval(rng), random_interval(rng)};
    std::array<interval, 4> slope[2], offset{}, vp_slope{};
    for (std::size_t i = 0; i < 4; ++i) {
      slope[0][i] = random_interval(rng);
      slope[1][i] = random_interval(rng);
      offset[i] = random_interval(rng);
      vp_slope[i] = random_interval(rng);
    }
    const interval vp_centre = random_interval(rng);
    const double lambda = trial % 4 == 0 ? -0.75 : std::ldexp(1.0 + static_cast<double>(rng() % 1000) / 1000.0, static_cast<int>(rng() % 20) - 10);
    const std::array<interval, 4>* slopes[2] = {&slope[0], &slope[1]};
    interval sums[2];
    double lows[2];
    mean_value_sums(2, centre, slopes, offset, sums);
    multiplier_form_lows(2, centre, slopes, vp_centre, vp_slope, lambda, offset, lows);
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    for (std::size_t j = 0; j < 2; ++j) {
      interval outward = centre[j], outward_l = centre[j] + lambda * vp_centre;
      for (std::size_t i = 0; i < 4; ++i) {
        outward = outward + slope[j][i] * offset[i];
        outward_l = outward_l + (slope[j][i] + lambda * vp_slope[i]) * offset[i];
      }
      ASSERT_TRUE(outward.lo <= sums[j].lo && sums[j].hi <= outward.hi);
      ASSERT_LE(outward_l.lo, lows[j]);
      for (int n = 0; n < 64; ++n) {
        const std::uint64_t corner = rng();  // bit 0 the centre's end, 1-4 the slopes', 5-8 the offsets', 9-13 vp's
        const auto end = [&](const interval& x, std::size_t bit) { return (corner >> bit) & 1 ? x.hi : x.lo; };
        mpfr_set_d(exact, end(centre[j], 0), MPFR_RNDN);
        for (std::size_t i = 0; i < 4; ++i) {
          mpfr_set_d(term, end(slope[j][i], 1 + i), MPFR_RNDN);
          mpfr_mul_d(term, term, end(offset[i], 5 + i), MPFR_RNDN);
          mpfr_add(exact, exact, term, MPFR_RNDN);
        }
        ASSERT_TRUE(mpfr_cmp_d(exact, sums[j].lo) >= 0 && mpfr_cmp_d(exact, sums[j].hi) <= 0) << std::hex << corner;
        // With the multiplier: (c + l c_vp) + sum_i (g_i + l g_vp_i) o_i at the same choice of ends.
        mpfr_set_d(term, end(vp_centre, 9), MPFR_RNDN);
        mpfr_mul_d(term, term, lambda, MPFR_RNDN);
        mpfr_set_d(exact, end(centre[j], 0), MPFR_RNDN);
        mpfr_add(exact, exact, term, MPFR_RNDN);
        for (std::size_t i = 0; i < 4; ++i) {
          mpfr_t g;
          mpfr_init2(g, 2200);
          mpfr_set_d(g, end(vp_slope[i], 10 + i), MPFR_RNDN);
          mpfr_mul_d(g, g, lambda, MPFR_RNDN);
          mpfr_add_d(g, g, end(slope[j][i], 1 + i), MPFR_RNDN);
          mpfr_mul_d(g, g, end(offset[i], 5 + i), MPFR_RNDN);
          mpfr_add(exact, exact, g, MPFR_RNDN);
          mpfr_clear(g);
        }
        ASSERT_GE(mpfr_cmp_d(exact, lows[j]), 0) << std::hex << corner;
      }
    }
  }
  mpfr_clear(exact);
  mpfr_clear(term);
}

#if defined(VPSCAN_UPWARD_ROUNDING)

// Precision enough to hold the sum or product of any two doubles exactly.
constexpr mpfr_prec_t exact_bits = 2200;

// The results of every operation on a and b, computed with rounding upward.
struct results {
  up_interval sum, difference, product, quotient, square, root, plus_double, minus_double, double_minus, scaled;
};

struct operands {
  interval a, b;
  double x;
};

[[gnu::noinline]] void compute(const operands* in, results* out) {
  const up_interval a = to_upward(in->a), b = to_upward(in->b);
  out->sum = a + b;
  out->difference = a - b;
  out->product = a * b;
  out->quotient = a / b;
  out->square = sqr(a);
  out->root = sqrt(a);
  out->plus_double = in->x + b;
  out->minus_double = a - in->x;
  out->double_minus = in->x - b;
  out->scaled = in->x * b;
}

results upward_results(const operands& in) {
  results r{};
  upward_rounding scope;
  compute(&in, &r);
  return r;
}

using binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// The least and the largest of op(x, y) over the ends of a and b, rounded down and up to doubles.
std::pair<double, double> corner_range(binary op, const interval& a, const interval& b) {
  mpfr_number x(exact_bits), y(exact_bits), r(exact_bits);
  double least = std::numeric_limits<double>::infinity(), most = -least;
  for (const double u : {a.lo, a.hi}) {
    for (const double v : {b.lo, b.hi}) {
      mpfr_set_d(x.get(), u, MPFR_RNDN);
      mpfr_set_d(y.get(), v, MPFR_RNDN);
      op(r.get(), x.get(), y.get(), MPFR_RNDD);
      least = std::min(least, mpfr_get_d(r.get(), MPFR_RNDD));
      op(r.get(), x.get(), y.get(), MPFR_RNDU);
      most = std::max(most, mpfr_get_d(r.get(), MPFR_RNDU));
    }
  }
  return {least, most};
}

// Doubles where the signs and the binades change, finite.
std::vector<double> edge_values() {
  const std::vector<double> magnitudes = {0.0, std::numeric_limits<double>::denorm_min(), 0x1p-1022, 0.1, 0.5, 1.0,
                                          1.0 + 0x1p-52, 3.0, 0x1p600, std::numeric_limits<double>::max()};
  std::vector<double> v;
  for (const double m : magnitudes) {
    v.push_back(m);
    v.push_back(-m);
  }
  return v;
}

struct series_case {
  up_interval e;
  up_interval f;
  dual4<up_interval> fd;
};

[[gnu::noinline]] void series_upward(std::vector<series_case>* cases) {
  for (series_case& c : *cases) {
    dual4<up_interval> e{c.e, {}};
    for (std::size_t i = 0; i < 4; ++i) e.d[i] = lift(i == 0 ? 1.0 : 0.0, c.e);
    c.f = series_f(c.e);
    c.fd = series_f(e);
  }
}

TEST(UpwardInterval, FAndItsSlopeHaveTheBitsOfTheNearestEnclosures) {
  // Asked inside an upward scope on a thread of their own (their memos empty), F and F' are the
  // enclosures series_f and series_f_prime give on another fresh thread that rounds to nearest:
  // the memos hold the same values whoever asks first. Series and closed forms, thin and wide.
  std::vector<series_case> cases;
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 60; ++i) {
    const double a = unit(rng), b = i % 2 == 0 ? a + 1e-9 * unit(rng) : unit(rng);
    series_case c{};
    c.e = to_upward(interval{std::min(a, b), std::max(a, b)});
    cases.push_back(c);
  }
  std::thread([&] {
    upward_rounding scope;
    series_upward(&cases);
  }).join();
  std::vector<std::pair<interval, interval>> nearest;
  std::thread([&] {
    for (const series_case& c : cases) nearest.push_back({series_f(from_upward(c.e)), series_f_prime(from_upward(c.e))});
  }).join();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const interval f = from_upward(cases[i].f), fd = from_upward(cases[i].fd.v), slope = from_upward(cases[i].fd.d[0]);
    EXPECT_TRUE(f.lo == nearest[i].first.lo && f.hi == nearest[i].first.hi) << i;
    EXPECT_TRUE(fd.lo == nearest[i].first.lo && fd.hi == nearest[i].first.hi) << i;
    EXPECT_TRUE(slope.lo == nearest[i].second.lo && slope.hi == nearest[i].second.hi) << i;
    EXPECT_TRUE(exact_zero(cases[i].fd.d[1]));
  }
}

TEST(UpwardInterval, EachOperationIsTheDirectedRoundingOfTheExactRange) {
  // Intervals of every pair of edge values and random intervals of every sign pattern and size:
  // each end of a sum, difference, product and quotient (by a divisor of one sign) is the exact
  // extreme over the corners rounded outward, to the double; squares and roots of their exact ends.
  std::vector<interval> xs;
  const std::vector<double> v = edge_values();
  for (const double lo : v) {
    for (const double hi : v) {
      if (lo <= hi) xs.push_back({lo, hi});
    }
  }
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 120; ++i) {
    const double a = std::ldexp(unit(rng), static_cast<int>(rng() % 60) - 30);
    const double b = i % 4 == 0 ? a * (1.0 + 0x1p-50) : std::ldexp(unit(rng), static_cast<int>(rng() % 60) - 30);
    xs.push_back({std::min(a, b), std::max(a, b)});
  }
  const double doubles[] = {0.5, -0.5, 6.0, -3.0, 0.1};
  mpfr_number e(exact_bits);
  std::size_t n = 0;
  for (const interval& a : xs) {
    for (const interval& b : xs) {
      const operands in{a, b, doubles[n++ % 5]};
      const results r = upward_results(in);
      SCOPED_TRACE(::testing::Message() << std::hexfloat << "[" << a.lo << ", " << a.hi << "] [" << b.lo << ", "
                                        << b.hi << "] x " << in.x);
      const auto expect = [](const up_interval& got, std::pair<double, double> want, const char* what) {
        const interval g = from_upward(got);
        ASSERT_TRUE(g.lo == want.first && g.hi == want.second)
            << what << std::hexfloat << " got [" << g.lo << ", " << g.hi << "] want [" << want.first << ", "
            << want.second << "]";
      };
      expect(r.sum, corner_range(mpfr_add, a, b), "sum");
      expect(r.difference, corner_range(mpfr_sub, a, b), "difference");
      const interval x = point_interval(in.x);
      expect(r.plus_double, corner_range(mpfr_add, x, b), "x + b");
      expect(r.minus_double, corner_range(mpfr_sub, a, x), "a - x");
      expect(r.double_minus, corner_range(mpfr_sub, x, b), "x - b");
      expect(r.scaled, corner_range(mpfr_mul, x, b), "x b");
      if ((a.lo == 0.0 && a.hi == 0.0) || (b.lo == 0.0 && b.hi == 0.0)) {
        ASSERT_TRUE(exact_zero(r.product));
      } else {
        expect(r.product, corner_range(mpfr_mul, a, b), "product");
      }
      if (b.lo > 0.0 || b.hi < 0.0) {
        expect(r.quotient, corner_range(mpfr_div, a, b), "quotient");
      } else {
        ASSERT_TRUE(neg_lo(r.quotient) == std::numeric_limits<double>::infinity() &&
                    hi(r.quotient) == std::numeric_limits<double>::infinity());
      }
    }
    // Squares: the product's range, but from zero when a holds zero; roots of the non-negative part.
    const results r = upward_results({a, a, 1.0});
    const std::pair<double, double> sq = corner_range(mpfr_mul, a, a);
    const double m = std::max(-a.lo, a.hi);
    mpfr_number root_lo(exact_bits);
    mpfr_set_d(e.get(), m, MPFR_RNDN);
    mpfr_mul(e.get(), e.get(), e.get(), MPFR_RNDU);
    const interval s = from_upward(r.square);
    if (a.lo >= 0.0 || a.hi <= 0.0) {
      EXPECT_TRUE(s.lo == std::max(0.0, sq.first) && s.hi == sq.second) << "square";
    } else {
      EXPECT_TRUE(s.lo == 0.0 && s.hi == mpfr_get_d(e.get(), MPFR_RNDU)) << "square across zero";
    }
    const interval root = from_upward(r.root);
    mpfr_set_d(e.get(), std::max(0.0, a.hi), MPFR_RNDN);
    mpfr_sqrt(e.get(), e.get(), MPFR_RNDU);
    EXPECT_EQ(root.hi, mpfr_get_d(e.get(), MPFR_RNDU));
    mpfr_set_d(root_lo.get(), std::max(0.0, a.lo), MPFR_RNDN);
    mpfr_sqrt(root_lo.get(), root_lo.get(), MPFR_RNDD);
    const double floor_root = mpfr_get_d(root_lo.get(), MPFR_RNDD);
    EXPECT_LE(root.lo, floor_root);
    EXPECT_GE(root.lo, std::max(0.0, next_down(floor_root)));
  }
  // An exact zero times the entire line is zero; a NaN end or an unknown product gives the entire line.
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const results z = upward_results({{0.0, 0.0}, {-inf, inf}, 0.0});
  EXPECT_TRUE(exact_zero(z.product));
  EXPECT_TRUE(exact_zero(z.scaled));
  const results w = upward_results({{1.0, nan}, {1.0, 2.0}, 1.0});
  EXPECT_TRUE(neg_lo(w.product) == inf && hi(w.product) == inf);
  EXPECT_TRUE(neg_lo(w.quotient) == inf && hi(w.quotient) == inf);
  const results h = upward_results({{0.0, inf}, {0.0, 1.0}, 1.0});
  EXPECT_TRUE(neg_lo(h.product) == inf && hi(h.product) == inf);  // 0 inf is not known
}

#endif

}  // namespace

}  // namespace vpscan
