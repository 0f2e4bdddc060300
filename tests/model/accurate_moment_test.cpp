// The accurate component moment against 50-digit references, its agreement with the strict moment
// outside the ill-conditioned zone, its continuity at |a - b| = default_eps_a, and records built with it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "model/accurate_moment.hpp"
#include "model/figures.hpp"
#include "model/moment.hpp"
#include "model/s_vp_tp.hpp"
#include "tests/support/bits.hpp"

namespace vpscan {

namespace {

// Relative error of x against the reference r; a zero reference takes an absolute 1e-300 instead.
double relative_error(double x, double r) {
  if (r == 0.0) return std::fabs(x) <= 1e-300 ? 0.0 : std::numeric_limits<double>::infinity();
  return std::fabs(x - r) / std::fabs(r);
}

struct table_row {
  double a, b, beta, moment;
};

std::vector<table_row> read_table() {
  std::ifstream in(MOMENT_TABLE_PATH);
  std::vector<table_row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string a, b, beta, moment;
    std::getline(fields, a, '\t');
    std::getline(fields, b, '\t');
    std::getline(fields, beta, '\t');
    std::getline(fields, moment, '\t');
    // strtod rounds each decimal correctly: the inputs are the exact doubles of the generator.
    rows.push_back({std::strtod(a.c_str(), nullptr), std::strtod(b.c_str(), nullptr),
                    std::strtod(beta.c_str(), nullptr), std::strtod(moment.c_str(), nullptr)});
  }
  return rows;
}

// |a^2 - b^2| / (a^2 + b^2): how far a pair is from the diagonal, scale-free.
double spread(double a, double b) { return std::fabs((a - b) * (a + b)) / (a * a + b * b); }

TEST(AccurateMoment, MeetsTheReferenceTableWhereTheStrictOneFails) {
  const std::vector<table_row> rows = read_table();
  ASSERT_GE(rows.size(), 200u) << "table " << MOMENT_TABLE_PATH << " missing or short";
  double strict_worst_near = 0.0;
  int near_rows = 0;
  for (const table_row& r : rows) {
    ASSERT_TRUE(std::fabs(r.a) > default_eps_a && std::fabs(r.b) > default_eps_a &&
                std::fabs(r.a - r.b) > default_eps_a)
        << "every row lies in the general case";
    EXPECT_LE(relative_error(accurate_component_moment(r.a, r.b, r.beta), r.moment), 1e-14)
        << "a=" << r.a << " b=" << r.b << " beta=" << r.beta;
    if (spread(r.a, r.b) < 1e-6) {
      ++near_rows;
      const double strict_error = relative_error(component_moment(r.a, r.b, r.beta), r.moment);
      EXPECT_GT(strict_error, 1e-7) << "a=" << r.a << " b=" << r.b << " beta=" << r.beta;
      strict_worst_near = std::fmax(strict_worst_near, strict_error);
    }
  }
  EXPECT_GE(near_rows, 40);
  EXPECT_GT(strict_worst_near, 1.0);
}

TEST(AccurateMoment, EqualsTheStrictMomentOutsideTheIllConditionedZone) {
  const struct {
    double a, b, beta;
  } cases[] = {
      {0.0, 1.0, 0.5},       {1.0, 0.0, 0.5},     {0.0, 0.0, 0.3},   {1e-10, 0.5, 0.2},         {5e-11, 1e-10, 0.5},
      {0.5, 1e-10, 0.7},     {1e-10, 1e-10, 0.1}, {1.0, 1.0, 0.9},   {0.50000000005, 0.5, 0.4}, {0.5, 0.5 + 5e-11, 0},
      {0.7, 0.7 - 1e-11, 1}, {1.0, 0.2, 0.3},     {0.001, 1.0, 0.7}, {1.0, 0.001, 0.7},         {0.4, 0.2, 0.6},
      {0.2, 0.4, 0.4},       {1.0, 3e-10, 0.0},   {2e-10, 1.0, 1.0}, {0.9, 0.29, 0.21},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same_bits(accurate_component_moment(c.a, c.b, c.beta), component_moment(c.a, c.b, c.beta)))
        << "a=" << c.a << " b=" << c.b << " beta=" << c.beta;
  }
}

// Across |a - b| = default_eps_a the exact moment does not meet case 3 within 1e-14: with h = a - b,
//   P(a, a - h) = a^2 / 3 + a h (beta - 5/6) + h^2 (1/6 - (beta - 1/2) / 2 + 2 c / 15) + O(h^4 / a^2),
// c = 1 - 6 beta (1 - beta), so at h = 1e-10 and a = 1 it stands some 1e-10 relative off a^2 / 3. The
// test therefore takes case 3's a^2 * one_third on the inner side and checks that the first double pair
// past the bound, on either side of a, is that value plus the exact jump within 1e-14.
TEST(AccurateMoment, ContinuesCaseThreeAcrossTheEqualityBound) {
  for (const double a : {1.0, 0.75, 0.5, 0.1, 0.01}) {
    for (const double beta : {0.0, 0.21132486540518713, 0.5, 0.9, 1.0}) {
      for (const double direction : {-1.0, 1.0}) {
        if (a + 1e-10 > 1.0 && direction > 0) continue;
        double outer = a + direction * default_eps_a;
        while (std::fabs(a - outer) <= default_eps_a) outer = std::nextafter(outer, direction * 2.0);
        const double inner = std::nextafter(outer, a);
        ASSERT_LE(std::fabs(a - inner), default_eps_a);
        const double case_3 = (a * a) * one_third;
        EXPECT_TRUE(same_bits(accurate_component_moment(a, inner, beta), case_3));
        const double h = a - outer;
        const double c = 1.0 - 6.0 * beta * (1.0 - beta);
        const double jump = a * h * (beta - 5.0 / 6.0) + h * h * (1.0 / 6.0 - (beta - 0.5) / 2.0 + 2.0 * c / 15.0);
        EXPECT_LE(relative_error(accurate_component_moment(a, outer, beta), case_3 + jump), 1e-14)
            << "a=" << a << " b=" << outer << " beta=" << beta;
      }
    }
  }
}

// Pairs (a, b) of every zone and case: grid values of 100 and 1000 per axis and their completions,
// the zone bounds |d| = 3/5 s and 4/5 s approached from both sides, pairs a few ulps and about
// default_eps_a apart, tiny coefficients, and random pairs in the square.
std::vector<std::pair<double, double>> basis_pairs() {
  std::vector<std::pair<double, double>> pairs;
  for (const double n : {99.0, 999.0}) {
    for (unsigned i = 0; i <= static_cast<unsigned>(n); i += (n > 100 ? 37 : 3)) {
      for (unsigned j = 0; j <= static_cast<unsigned>(n); j += (n > 100 ? 41 : 3)) {
        const double a = i / n, b = j / n;
        pairs.emplace_back(a, b);
        pairs.emplace_back(completed_coefficient(a), completed_coefficient(b));
      }
    }
  }
  const auto both_ways = [&pairs](double a, double b) { pairs.emplace_back(a, b), pairs.emplace_back(b, a); };
  for (const double a : {1.0, 0.9, 0.5, 0.2, 0.01}) {
    // b with (a^2 - b^2) / (a^2 + b^2) = k, below a: b = a sqrt((1 - k) / (1 + k)).
    for (const double k : {0.6, 0.8}) {
      double b = a * std::sqrt((1.0 - k) / (1.0 + k));
      for (int step = 0; step < 4; ++step) b = std::nextafter(b, 0.0);
      for (int step = 0; step < 8; ++step, b = std::nextafter(b, 1.0)) both_ways(a, b);
    }
    double b = a;
    for (int step = 0; step < 3; ++step) b = std::nextafter(b, 0.0), both_ways(a, b);
    for (const double h : {0.99e-10, 1e-10, 1.01e-10, 1e-9, 1e-6, 1e-3}) both_ways(a, a - h);
    for (const double tiny : {0.0, 1e-300, 1e-10, 1.01e-10, 1e-8}) both_ways(a, tiny);
  }
  std::mt19937_64 random(20261219);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 3000; ++k) {
    const double a = unit(random);
    pairs.emplace_back(a, unit(random));
    pairs.emplace_back(a, a * (1.0 + 0.05 * (unit(random) - 0.5)));  // near the diagonal
  }
  return pairs;
}

// The hoisted form is what the sweep uses per unit; each (a, b) meets weights of a 99- and a 1000-point
// axis, the ends, and random ones.
TEST(AccurateMoment, HoistedBasisGivesTheLiteralBits) {
  std::vector<double> weights;
  for (int j = 0; j <= 99; ++j) weights.push_back(j / 99.0);
  for (int j = 0; j <= 999; j += 7) weights.push_back(j / 999.0);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 20; ++k) weights.push_back(unit(random));
  std::size_t zones[3] = {0, 0, 0};
  for (const auto& [a, b] : basis_pairs()) {
    const accurate_basis basis = accurate_basis_of(a, b);
    ++zones[static_cast<int>(basis.zone)];
    for (const double beta : weights) {
      const double want = accurate_component_moment(a, b, beta);
      const double got = accurate_moment_at(basis, beta);
      ASSERT_TRUE(same_bits(got, want)) << "a=" << show(a) << " b=" << show(b) << " beta=" << show(beta)
                                        << ": expected " << show(want) << ", got " << show(got);
    }
  }
  for (const std::size_t count : zones) EXPECT_GT(count, 100u);  // every zone is met
}

// Grid points of the scan, including those whose component 1 is the closest unequal pair
// (a_1 = 1, b_1 = sqrt(1 - 1/99^2) or the reverse).
std::vector<s_vp_tp> grid_sample(bool crossed, moment_mode mode) {
  std::vector<s_vp_tp> records;
  for (const unsigned i0 : {0u, 1u, 2u, 40u, 98u, 99u}) {
    for (const unsigned i1 : {0u, 1u, 3u, 40u, 99u}) {
      for (const unsigned i2 : {0u, 33u, 99u}) {
        for (const unsigned i3 : {0u, 21u, 50u, 99u}) {
          records.emplace_back(i0 / 99.0, i1 / 99.0, i2 / 99.0, i3 / 99.0, 0.3, crossed, mode);
        }
      }
    }
  }
  return records;
}

TEST(AccurateRecord, SixArgumentConstructionIsTheStrictRecord) {
  for (const bool crossed : {false, true}) {
    const std::vector<s_vp_tp> strict = grid_sample(crossed, moment_mode::strict);
    for (const s_vp_tp& r : strict) {
      const s_vp_tp six(r.a[0], r.b[0], r.beta[0], r.beta[1], r.gamma[0], crossed);
      EXPECT_EQ(std::memcmp(&six, &r, sizeof(s_vp_tp)), 0);
      EXPECT_TRUE(same_bits(r.P[0], component_moment(r.a[0], r.b[0], r.beta[0])));
      EXPECT_TRUE(same_bits(r.P[1], component_moment(r.a[1], r.b[1], r.beta[1])));
    }
  }
}

TEST(AccurateRecord, DiffersFromTheStrictRecordOnlyThroughTheMoments) {
  static_assert(sizeof(s_vp_tp) == 12 * sizeof(double));
  for (const bool crossed : {false, true}) {
    const std::vector<s_vp_tp> strict = grid_sample(crossed, moment_mode::strict);
    const std::vector<s_vp_tp> accurate = grid_sample(crossed, moment_mode::accurate);
    int moments_changed = 0;
    for (std::size_t k = 0; k < strict.size(); ++k) {
      const s_vp_tp& s = strict[k];
      const s_vp_tp& r = accurate[k];
      for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(same_bits(r.a[i], s.a[i]) && same_bits(r.b[i], s.b[i]) && same_bits(r.beta[i], s.beta[i]) &&
                    same_bits(r.gamma[i], s.gamma[i]));
        EXPECT_TRUE(same_bits(r.P[i], accurate_component_moment(r.a[i], r.b[i], r.beta[i])));
        moments_changed += same_bits(r.P[i], s.P[i]) ? 0 : 1;
      }
      const double t0 = mixing_term_of(r.a[0], r.b[0], r.beta[0], r.gamma[0]);
      const double t1 = mixing_term_of(r.a[1], r.b[1], r.beta[1], r.gamma[1]);
      EXPECT_TRUE(same_bits(r.s, figure_s(r.P[0], t0, r.P[1], t1)));
      const double c0 = correction_of(r.a[0], r.b[0], r.beta[0]);
      const double c1 = correction_of(r.a[1], r.b[1], r.beta[1]);
      EXPECT_TRUE(same_bits(r.vp, figure_vp(r.P[0], c0, r.P[1], c1)));
    }
    EXPECT_GT(moments_changed, 0) << "the sample must reach the ill-conditioned zone";
  }
}

}  // namespace

}  // namespace vpscan
