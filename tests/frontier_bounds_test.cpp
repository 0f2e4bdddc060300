// Enclosures of the certified frontier: intervals, the series F, and the box bounds of s and vp
// against sampled points (accurate moment) and an mpmath reference table.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "frontier/frontier_bounds.hpp"
#include "frontier/frontier_search.hpp"
#include "frontier/frontier_terms.hpp"
#include "model/s_vp_tp.hpp"

namespace vpscan {

namespace {

constexpr double quarter = 1.5707963267948966;

// A box of angles that surely holds asin(a_0), asin(b_0), and the two weights exactly.
box4 box_around(double a0, double b0, double beta0, double beta1) {
  box4 box;
  const double angles[2] = {std::asin(a0), std::asin(b0)};
  for (std::size_t i = 0; i < 2; ++i) {
    box.side[i] = {std::max(0.0, angles[i] * (1 - 1e-15) - 1e-300),
                   std::min(angle_end, angles[i] * (1 + 1e-15) + 1e-300)};
  }
  box.side[2] = point_interval(beta0);
  box.side[3] = point_interval(beta1);
  return box;
}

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

struct table_row {
  double a0, b0, beta0, beta1;
  bool crossed;
  double s, vp;
};

std::vector<table_row> read_table() {
  std::ifstream in(FRONTIER_TABLE_PATH);
  std::vector<table_row> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    table_row r{};
    std::string pairing, s, vp;
    fields >> r.a0 >> r.b0 >> r.beta0 >> r.beta1 >> pairing >> s >> vp;
    r.crossed = pairing == "crossed";
    r.s = std::strtod(s.c_str(), nullptr);
    r.vp = std::strtod(vp.c_str(), nullptr);
    rows.push_back(r);
  }
  return rows;
}

TEST(FrontierBounds, ThinBoxesHoldTheMpmathReference) {
  const std::vector<table_row> rows = read_table();
  ASSERT_GE(rows.size(), 40u);
  for (const table_row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a0 << " " << r.b0 << " " << r.beta0 << " " << r.beta1 << " " << r.crossed);
    const box_bounds b = bound_box(box_around(r.a0, r.b0, r.beta0, r.beta1), r.crossed);
    EXPECT_LE(b.s.lo, r.s);
    EXPECT_GE(b.s.hi, r.s);
    EXPECT_LE(b.vp.lo, r.vp);
    EXPECT_GE(b.vp.hi, r.vp);
    EXPECT_LT(width(b.s) + width(b.vp), 1e-9);  // thin: only the equal-coefficient band widens them
    // The double forms, and the record at the closed-form best gamma, agree with the reference.
    const frontier_values<double> f = frontier_figures_at(r.a0, r.b0, r.beta0, r.beta1, r.crossed);
    EXPECT_NEAR(f.s, r.s, 2.5e-10);
    EXPECT_NEAR(f.vp, r.vp, 2.5e-10);
    const s_vp_tp rec = frontier_record(r.a0, r.b0, r.beta0, r.beta1, r.crossed);
    EXPECT_NEAR(rec.s, r.s, 1e-13);
    EXPECT_NEAR(rec.vp, r.vp, 1e-13);
  }
}

// Random boxes of many sizes, some on the diagonal a_0 = b_0 and some at the faces; every sampled
// point's record (accurate moment, best gamma and random gamma) lies in the enclosures, and its s is
// above the slot bound for random slots and multipliers whenever its vp is in the slot.
TEST(FrontierBounds, SampledPointsLieInTheEnclosures) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double slack = 1e-12;  // the double evaluation's rounding
  for (int trial = 0; trial < 3000; ++trial) {
    const bool crossed = trial % 2 == 1;
    const double w = std::pow(10.0, -7.0 * unit(rng));
    box4 box;
    for (std::size_t k = 0; k < 4; ++k) {
      const double top = k < 2 ? quarter : 1.0;
      double c = unit(rng) * top;
      if (trial % 5 == 0) c = k % 2 == 0 ? 0.0 : top;  // faces
      box.side[k] = {std::max(0.0, c - w * unit(rng)), std::min(k < 2 ? angle_end : 1.0, c + w * unit(rng))};
    }
    if (trial % 3 == 0) box.side[1] = box.side[0];  // astride the diagonal
    const box_bounds b = bound_box(box, crossed);
    const interval slot{unit(rng) * 0.09 - 0.005, 0.0};
    const interval window{slot.lo, slot.lo + 0.02 * unit(rng)};
    const double lambda = 3.0 * unit(rng) - 1.0;
    const double bound = slot_lower_bound(b, window, lambda);
    for (int n = 0; n < 8; ++n) {
      double x[4];
      for (std::size_t k = 0; k < 4; ++k) x[k] = box.side[k].lo + (box.side[k].hi - box.side[k].lo) * unit(rng);
      const double a0 = sin_quarter(x[0]), b0 = sin_quarter(x[1]);
      const s_vp_tp best = frontier_record(a0, b0, x[2], x[3], crossed);
      const s_vp_tp other(a0, b0, x[2], x[3], unit(rng), crossed, moment_mode::accurate);
      SCOPED_TRACE(::testing::Message() << trial << ": " << a0 << " " << b0 << " " << x[2] << " " << x[3]);
      EXPECT_GE(best.s, b.s.lo - slack);
      EXPECT_LE(best.s, b.s.hi + slack);
      EXPECT_GE(other.s, b.s.lo - slack);
      EXPECT_GE(best.vp, b.vp.lo - slack);
      EXPECT_LE(best.vp, b.vp.hi + slack);
      if (best.vp >= window.lo && best.vp <= window.hi) {
        EXPECT_GE(best.s, bound - slack);
      }
    }
  }
}

}  // namespace

}  // namespace vpscan
