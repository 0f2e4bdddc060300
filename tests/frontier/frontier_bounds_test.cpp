// Box bounds of the certified frontier: s and vp enclosed for sampled points (accurate moment) and
// against an mpmath reference table.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frontier/frontier_bounds.hpp"
#include "frontier/frontier_search.hpp"
#include "frontier/frontier_terms.hpp"
#include "model/moment.hpp"
#include "model/s_vp_tp.hpp"
#include "tests/frontier/box_fixtures.hpp"

namespace vpscan {

namespace {

TEST(FrontierBounds, TheModelKeepsItsBitsAcrossBoxBounds) {
  // Box bounds change the thread's rounding for a while (Horner's rule steps upward): the model's
  // records, strict and accurate, both pairings, have the same bits after them as before, on the
  // same thread, and the thread rounds to nearest again.
  const auto bits_of = [] {
    std::vector<std::uint64_t> out;
    for (const moment_mode mode : {moment_mode::strict, moment_mode::accurate}) {
      for (const bool crossed : {false, true}) {
        for (const double a0 : {0.3, 0.7071, 0.999999}) {
          const s_vp_tp r(a0, 0.61, 0.37, 0.83, 0.29, crossed, mode);
          for (const double x : {r.s, r.vp, r.P[0], r.P[1], r.a[1], r.b[1]}) out.push_back(std::bit_cast<std::uint64_t>(x));
        }
      }
    }
    return out;
  };
  // Whether this thread rounds to nearest: 1/3 rounds down there (not up), 1 + 3/4 ulp up (not down
  // or toward zero). fegetround need not read the SSE control that doubles use.
  const auto rounds_to_nearest = [] {
    volatile double one = 1.0, three_quarters_ulp = 0x1.8p-53;
    return one / 3.0 == 0x1.5555555555555p-2 && one + three_quarters_ulp == 1.0 + 0x1p-52;
  };
  ASSERT_TRUE(rounds_to_nearest());
  const std::vector<std::uint64_t> before = bits_of();
  std::mt19937_64 rng(21);
  unit_draw unit(0.0, 1.0);
  for (int i = 0; i < 50; ++i) {
    const box4 box = random_box_of_width(i % 2 == 0 ? 1e-3 : 0.2, rng, unit);
    const box_bounds b = bound_box(box, i % 4 < 2);
    ASSERT_LE(b.s.lo, b.s.hi);
  }
  EXPECT_TRUE(rounds_to_nearest());
  EXPECT_EQ(bits_of(), before);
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

// Thin boxes at the equal-coefficient band of either component: at its edge, one double inside and
// one outside it, deep inside, and clear of it, on both sides of the diagonal, at the weights where
// the piece's jump is largest. The enclosures hold the model's record and its three images, with
// the band's jump (up to 8.3e-11) and no more; clear of the band they are as thin as elsewhere.
TEST(FrontierBounds, TheEqualCoefficientPieceIsEnclosedExactly) {
  constexpr double slack = 1e-13;  // the records' rounding
  int in_band = 0, jumps = 0;
  for (const bool crossed : {false, true}) {
    for (const double a0 : {0.02, 0.3, 0.70710678118654757, 0.95, 0.9999}) {
      for (int i = 0; i < 2; ++i) {
        for (const bool up : {false, true}) {
          const double edge = equal_edge(a0, i, up, crossed);
          const double toward = up ? 1.0 : 0.0;
          const double depth = 0.3 * (edge - a0);
          for (const double b0 : {edge, std::nextafter(edge, toward), std::nextafter(edge, a0), a0 + depth,
                                  a0 + 1.5 * (edge - a0)}) {
            if (b0 < 0.0 || b0 > 1.0) continue;
            for (const auto& [beta0, beta1] : {std::pair{0.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {0.3, 0.8}}) {
              SCOPED_TRACE(::testing::Message() << std::setprecision(17) << a0 << " " << b0 << " " << beta0 << " "
                                                << beta1 << " crossed " << crossed);
              const box_bounds b = bound_box(box_around(a0, b0, beta0, beta1), crossed);
              const std::array<s_vp_tp, 4> images = record_and_images(a0, b0, beta0, beta1, crossed);
              for (const s_vp_tp& r : images) {
                EXPECT_GE(r.s, b.s.lo - slack);
                EXPECT_LE(r.s, b.s.hi + slack);
                EXPECT_GE(r.vp, b.vp.lo - slack);
                EXPECT_LE(r.vp, b.vp.hi + slack);
                const interval slot{r.vp - slack, r.vp + slack};
                EXPECT_LE(slot_lower_bound(b, slot, 0.0), r.s + slack);
                EXPECT_LE(slot_lower_bound(b, slot, -1.0), r.s + slack);
              }
              // No wider than the general formula's enclosure and the hull of it and the four images.
              const frontier_values<double> general = frontier_figures_at(a0, b0, beta0, beta1, crossed);
              double high = general.s, low = general.s;
              for (const s_vp_tp& r : images) high = std::max(high, r.s), low = std::min(low, r.s);
              const double spread = high - low;
              const double a1 = std::sqrt(1.0 - (crossed ? b0 : a0) * (crossed ? b0 : a0));
              const double b1 = std::sqrt(1.0 - (crossed ? a0 : b0) * (crossed ? a0 : b0));
              const double nearest = std::min(std::fabs(std::fabs(a0 - b0) - default_eps_a),
                                              std::fabs(std::fabs(a1 - b1) - default_eps_a));
              const bool band0 = std::fabs(a0 - b0) <= default_eps_a, band1 = std::fabs(a1 - b1) <= default_eps_a;
              if (band0 || band1) ++in_band;
              if (spread > 1e-11) ++jumps;
              // (With both components in the band the box's hull also holds each piece alone.)
              if (nearest > 2e-13 && !(band0 && band1)) {
                EXPECT_LE(width(b.s), width(b.s_general) + spread + 1e-12);
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(in_band, 200);
  EXPECT_GT(jumps, 100) << "the piece's jump should show";
}

// Boxes of many sizes straddling, on and next to the equal-coefficient band of either component,
// sampled on the band (its edges and inside): every point and its three images lie in the enclosures
// of the box and of its screen, and above the slot bound for a slot about their vp, with and without
// a multiplier.
TEST(FrontierBounds, BoxesAtTheEqualCoefficientBandHoldItsPoints) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double slack = 1e-13;
  int checked = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const bool crossed = trial % 2 == 1;
    const int component = (trial / 2) % 2;
    // A point of the band, then a box around it of width 1e-12 to 1e-2, moved off it a little now and then.
    const double a0 = 0.02 + 0.97 * unit(rng);
    const double b0 = equal_edge(a0, component, unit(rng) < 0.5, crossed);
    const double w = std::pow(10.0, -12.0 + 10.0 * unit(rng));
    const double angles[2] = {std::asin(a0), std::asin(b0)};
    const double shift = trial % 5 == 0 ? 2.0 * w : 0.0;
    box4 box;
    for (std::size_t k = 0; k < 2; ++k) {
      box.side[k] = {std::max(0.0, angles[k] - w * unit(rng) + (k == 1 ? shift : 0.0)),
                     std::min(angle_end, angles[k] + w * unit(rng) + (k == 1 ? shift : 0.0))};
    }
    for (std::size_t k = 2; k < 4; ++k) {
      const double c = trial % 3 == 0 ? (unit(rng) < 0.5 ? 0.0 : 1.0) : unit(rng);
      box.side[k] = {std::max(0.0, c - w * unit(rng)), std::min(1.0, c + w * unit(rng))};
    }
    box4 outer = box;
    for (std::size_t k = 0; k < 4; ++k) {
      const double grow = 3.0 * width(box.side[k]) * unit(rng);
      outer.side[k] = {std::max(0.0, box.side[k].lo - grow), std::min(k < 2 ? angle_end : 1.0, box.side[k].hi + grow)};
    }
    const box_bounds own = bound_box(box, crossed);
    const box_bounds screened = bound_box_within(box, crossed, centre_figures(box, crossed), bound_box(outer, crossed));
    const double lambda = 4.0 * unit(rng) - 2.0;
    for (int n = 0; n < 6; ++n) {
      const double ta = box.side[0].lo + width(box.side[0]) * unit(rng);
      const double pa = sin_quarter(ta);
      // b_0 at the band's edge for this a_0, or inside it; kept when its angle is inside the box.
      const double edge = equal_edge(pa, component, n % 2 == 0, crossed);
      const double pb = n < 4 ? edge : pa + unit(rng) * (edge - pa);
      const double tb = std::asin(pb);
      if (!(contains(box.side[1], tb))) continue;
      const double beta0 = box.side[2].lo + width(box.side[2]) * unit(rng);
      const double beta1 = box.side[3].lo + width(box.side[3]) * unit(rng);
      for (const s_vp_tp& r : record_and_images(pa, pb, beta0, beta1, crossed)) {
        SCOPED_TRACE(::testing::Message() << std::setprecision(17) << trial << ": " << pa << " " << pb << " " << beta0
                                          << " " << beta1);
        ++checked;
        for (const box_bounds& b : {own, screened}) {
          EXPECT_GE(r.s, b.s.lo - slack);
          EXPECT_LE(r.s, b.s.hi + slack);
          EXPECT_GE(r.vp, b.vp.lo - slack);
          EXPECT_LE(r.vp, b.vp.hi + slack);
          const interval slot{r.vp - 1e-11 * unit(rng) - slack, r.vp + 1e-11 * unit(rng) + slack};
          EXPECT_LE(slot_lower_bound(b, slot, lambda), r.s + slack);
          EXPECT_LE(slot_lower_bound(b, slot, 0.0), r.s + slack);
        }
      }
    }
  }
  EXPECT_GT(checked, 500);
}

// Random boxes of many sizes, some on the diagonal a_0 = b_0 and some at the faces; every sampled
// point's record (accurate moment, best gamma and random gamma) lies in the enclosures, and its s is
// above the slot bound for random slots and multipliers whenever its vp is in the slot, and inside
// the box cut to the slot; the gradients of its ratios r_i lie in the box's enclosures of them. The
// same for the screen's bounds of the box, formed with the gradients of a larger box around it.
TEST(FrontierBounds, SampledPointsLieInTheEnclosures) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double slack = 1e-12;  // the double evaluation's rounding
  for (int trial = 0; trial < 3000; ++trial) {
    const bool crossed = trial % 2 == 1;
    const double w = std::pow(10.0, -7.0 * unit(rng));
    const box4 box = random_box_near(w, trial % 5 == 0, trial % 3 == 0, rng, unit);
    box4 outer = box;
    for (std::size_t k = 0; k < 4; ++k) {
      const double grow = width(box.side[k]) * 3.0 * unit(rng);
      outer.side[k] = {std::max(0.0, box.side[k].lo - grow * unit(rng)),
                       std::min(k < 2 ? angle_end : 1.0, box.side[k].hi + grow * unit(rng))};
    }
    const box_bounds own = bound_box(box, crossed);
    const box_bounds screened = bound_box_within(box, crossed, centre_figures(box, crossed), bound_box(outer, crossed));
    const interval slot{unit(rng) * 0.09 - 0.005, 0.0};
    const interval window{slot.lo, slot.lo + 0.02 * unit(rng)};
    const double lambda = 3.0 * unit(rng) - 1.0;
    for (const box_bounds& b : {own, screened}) {
      const double bound = slot_lower_bound(b, window, lambda);
      // The box cut to the window (widened for the double evaluation's rounding) keeps its points.
      box4 cut = box;
      const bool reachable = contract_to_slot(cut, b, {window.lo - slack, window.hi + slack});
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
        // The gradients of the ratios r_i that split_side reads hold the point's.
        using ddual = dual4<double>;
        const ddual pa = coordinate(x[0], 0), pb = coordinate(x[1], 1);
        const frontier_values<ddual> at = frontier_figures(sin_quarter(pa), cos_quarter(pa), sin_quarter(pb),
                                                           cos_quarter(pb), coordinate(x[2], 2), coordinate(x[3], 3),
                                                           crossed);
        for (std::size_t j = 0; j < 2; ++j) {
          for (std::size_t k = 0; k < 4; ++k) {
            const double g = (j == 0 ? at.ratio0 : at.ratio1).d[k];
            if (!std::isfinite(g)) continue;
            const double gslack = 1e-9 * (1.0 + std::fabs(g));
            EXPECT_GE(g, b.ratio_slope[j][k].lo - gslack) << "ratio " << j << " side " << k;
            EXPECT_LE(g, b.ratio_slope[j][k].hi + gslack) << "ratio " << j << " side " << k;
          }
        }
        if (best.vp >= window.lo && best.vp <= window.hi) {
          EXPECT_GE(best.s, bound - slack);
          EXPECT_GE(best.s, ratio_lower_bound(b, window) - slack);
          EXPECT_TRUE(reachable);
          for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(contains(cut.side[k], x[k])) << "side " << k;
        }
      }
    }
  }
}

// Boxes of a hundredth to a tenth of the domain, own and screened, with a slot whose edge passes
// through the vp of their centre and the multiplier of that constraint there: every sampled point
// of the slot is above the slot bound, and the mean-value form of s_bar + lambda vp (s_bar <= s,
// frontier_terms.hpp) raises that bound in some of them, as it does for the search's coarse boxes.
TEST(FrontierBounds, TheLowerFormsMultiplierBoundHoldsAndBites) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double slack = 1e-12;
  int raised = 0, points_in_window = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const bool crossed = trial % 4 >= 2;
    const box4 box = random_box_of_width(std::pow(10.0, -1.0 - unit(rng)), rng, unit);
    box4 outer = box;
    for (std::size_t k = 0; k < 4; ++k) {
      outer.side[k] = {std::max(0.0, box.side[k].lo - width(box.side[k])),
                       std::min(k < 2 ? angle_end : 1.0, box.side[k].hi + width(box.side[k]))};
    }
    const box_bounds b = trial % 2 == 0 ? bound_box(box, crossed)
                                        : bound_box_within(box, crossed, centre_figures(box, crossed), bound_box(outer, crossed));
    box_bounds without = b;
    without.s_bar_slope.fill(entire_interval());
    // The multiplier of the constraint vp = vp(c) at the centre, -(grad s . grad vp) / |grad vp|^2,
    // with the slot's upper edge there: as a slot's edge through its minimiser.
    const std::array<double, 4> c = centre_of(box);
    using ddual = dual4<double>;
    const ddual pa = coordinate(c[0], 0), pb = coordinate(c[1], 1);
    const frontier_values<ddual> at = frontier_figures(sin_quarter(pa), cos_quarter(pa), sin_quarter(pb),
                                                       cos_quarter(pb), coordinate(c[2], 2), coordinate(c[3], 3),
                                                       crossed);
    double gn = 0.0, nn = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
      gn += at.s.d[k] * at.vp.d[k];
      nn += at.vp.d[k] * at.vp.d[k];
    }
    const double lambda = nn > 0.0 ? -gn / nn : 0.0;
    const interval window = lambda > 0.0 ? interval{at.vp.v - 1e-3, at.vp.v} : interval{at.vp.v, at.vp.v + 1e-3};
    const double bound = slot_lower_bound(b, window, lambda);
    if (bound > slot_lower_bound(without, window, lambda)) ++raised;
    for (int n = 0; n < 40; ++n) {
      double x[4];
      for (std::size_t k = 0; k < 4; ++k) x[k] = box.side[k].lo + width(box.side[k]) * unit(rng);
      const s_vp_tp p = frontier_record(sin_quarter(x[0]), sin_quarter(x[1]), x[2], x[3], crossed);
      if (!(p.vp >= window.lo && p.vp <= window.hi)) continue;
      ++points_in_window;
      EXPECT_GE(p.s, bound - slack) << trial;
    }
  }
  EXPECT_GT(raised, 5) << "the lower form's bound should bite";
  EXPECT_GT(points_in_window, 500);
}

// Boxes cut to a narrow window around the vp of their centre: the cut often keeps less than half of
// the box, and every sampled point whose vp lies in the window is inside it.
TEST(FrontierBounds, TheCutToASlotKeepsEveryPointOfIt) {
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double slack = 1e-12;
  int halved = 0, points_in_window = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const bool crossed = trial % 2 == 1;
    const double w = std::pow(10.0, -2.0 - 2.0 * unit(rng));
    const box4 box = random_box_of_width(w, rng, unit);
    const box_bounds b = bound_box(box, crossed);
    const std::array<double, 4> c = centre_of(box);
    const double vp = frontier_record(sin_quarter(c[0]), sin_quarter(c[1]), c[2], c[3], crossed).vp;
    const double half = 0.01 * width(b.vp);
    box4 cut = box;
    ASSERT_TRUE(contract_to_slot(cut, b, {vp - half - slack, vp + half + slack})) << trial;
    double share = 1.0;
    for (std::size_t k = 0; k < 4; ++k) share *= width(cut.side[k]) / width(box.side[k]);
    if (share < 0.5) ++halved;
    for (int n = 0; n < 200; ++n) {
      double x[4];
      for (std::size_t k = 0; k < 4; ++k) x[k] = box.side[k].lo + w * unit(rng);
      const s_vp_tp p = frontier_record(sin_quarter(x[0]), sin_quarter(x[1]), x[2], x[3], crossed);
      if (!(std::fabs(p.vp - vp) <= half)) continue;
      ++points_in_window;
      for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(contains(cut.side[k], x[k])) << trial << " side " << k;
    }
  }
  EXPECT_GT(halved, 30) << "the cut should bite";
  EXPECT_GT(points_in_window, 100);
}

// Boxes (with their own bounds, or the screen's from a wider box) cut to a window around their
// centre's vp and then to where s may be a little below the s of their centre, alone and with a
// multiplier: the cut often takes a tenth of the box or more (or all of it), and every sampled point
// of the window with s at most that limit is inside it, and outside the middle parts that the forms
// leave out of its sides.
TEST(FrontierBounds, TheCutToABoundKeepsEveryPointBelowIt) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double slack = 1e-12;
  int bitten = 0, points_kept = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const bool crossed = trial % 2 == 1;
    const double w = std::pow(10.0, -2.0 - 2.0 * unit(rng));
    const box4 box = random_box_of_width(w, rng, unit);
    box4 outer = box;  // every fourth trial: the screen's bounds, from a box three times as wide
    for (std::size_t k = 0; k < 4; ++k) {
      outer.side[k] = {std::max(0.0, box.side[k].lo - w), std::min(k < 2 ? angle_end : 1.0, box.side[k].hi + w)};
    }
    const box_bounds b = trial % 4 == 3 ? bound_box_within(box, crossed, centre_figures(box, crossed), bound_box(outer, crossed))
                                        : bound_box(box, crossed);
    const std::array<double, 4> c = centre_of(box);
    const s_vp_tp centre = frontier_record(sin_quarter(c[0]), sin_quarter(c[1]), c[2], c[3], crossed);
    const interval window{centre.vp - 0.2 * width(b.vp), centre.vp + 0.2 * width(b.vp)};
    const double lambda = trial % 3 == 0 ? 0.0 : 4.0 * unit(rng) - 2.0;
    const double limit = centre.s - 0.1 * width(b.s);
    // Cut to the window first, as the search does: the forms stay those about the first centre.
    box4 cut = box;
    const interval wide{window.lo - slack, window.hi + slack};
    std::array<interval, 4> left_out{};
    left_out.fill(interval{1.0, 0.0});
    if (!contract_to_slot(cut, b, wide, &left_out) || !contract_to_bound(cut, b, wide, 0.0, limit + slack, &left_out) ||
        !contract_to_bound(cut, b, wide, lambda, limit + slack, &left_out)) {
      cut = {{interval{1.0, 0.0}, interval{1.0, 0.0}, interval{1.0, 0.0}, interval{1.0, 0.0}}};  // holds nothing
      left_out.fill(interval{1.0, 0.0});
    }
    double share = 1.0;
    for (std::size_t k = 0; k < 4; ++k) share *= width(cut.side[k]) / width(box.side[k]);
    if (!(share >= 0.9)) ++bitten;
    // What the forms leave out of the sides holds none of those points either (such parts are
    // rare here; the test of known functions below shows them).
    for (int n = 0; n < 200; ++n) {
      double x[4];
      for (std::size_t k = 0; k < 4; ++k) x[k] = box.side[k].lo + w * unit(rng);
      const s_vp_tp p = frontier_record(sin_quarter(x[0]), sin_quarter(x[1]), x[2], x[3], crossed);
      if (!(contains(window, p.vp) && p.s <= limit)) continue;
      ++points_kept;
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(contains(cut.side[k], x[k])) << trial << " side " << k;
        EXPECT_FALSE(left_out[k].lo < x[k] && x[k] < left_out[k].hi) << trial << " side " << k;
      }
    }
  }
  EXPECT_GT(bitten, 30) << "the cut should bite";
  EXPECT_GT(points_kept, 100);
}

// Known functions with exact forms: on side 0, d = x_0 - c_0, s = s_c + min(g d) over g in G (the
// lower end of its form s_c + G d, so a cut by the form keeps no slack), s_bar = s, and
// vp = vp_c + max(v d) over v in V (the upper end of its form); the other sides add nothing. The
// cuts and the parts the forms leave out are those the maths gives, and on a grid of the box every
// point with vp in the slot lies above slot_lower_bound and, if s <= limit, inside the cut box and
// outside the parts left out.
TEST(FrontierBounds, FormsWithZeroInTheirSlopeCutAndLeaveOutWhatTheyMust) {
  struct form_case {
    const char* name;
    interval g;             // the slope enclosure of s (and s_bar) on side 0
    double s_c;
    interval v;             // the slope enclosure of vp on side 0
    double vp_c;
    interval side0;         // side 0 of the box; its midpoint is c_0
    interval slot;
    double lambda, limit;
    bool kept;              // whether the cuts keep part of the box
    interval cut0;          // side 0 after the cuts
    interval left_out0;     // excluded_parts on side 0 of the cut box (lo > hi: none)
  };
  const interval none{1.0, 0.0};
  const std::vector<form_case> cases = {
      // s <= 1/2 asks d <= -1/4 or d >= 1 (and d <= -1 or d >= 1/4 for the mirrored slope); the box
      // holds d in [-3/4, 3/4], so one piece is empty.
      {"the piece above is empty", {-0.5, 2.0}, 1.0, {0.0, 0.0}, 0.0, {0.0, 1.5}, {-1.0, 1.0}, 0.0, 0.5, true,
       {0.0, 0.5}, none},
      {"the piece below is empty", {-2.0, 0.5}, 1.0, {0.0, 0.0}, 0.0, {0.5, 2.0}, {-1.0, 1.0}, 0.0, 0.5, true,
       {1.5, 2.0}, none},
      // Both pieces meet d in [-3/2, 3/2]: no cut, the middle (-1/4, 1) is left out.
      {"both pieces hold points", {-0.5, 2.0}, 1.0, {0.0, 0.0}, 0.0, {0.0, 3.0}, {-1.0, 1.0}, 0.0, 0.5, true,
       {0.0, 3.0}, {1.25, 2.5}},
      {"neither piece holds points", {-0.5, 2.0}, 1.0, {0.0, 0.0}, 0.0, {0.8, 1.2}, {-1.0, 1.0}, 0.0, 0.5, false,
       none, none},
      {"room enough: nothing cut", {-0.5, 2.0}, 1.0, {0.0, 0.0}, 0.0, {0.0, 2.0}, {-1.0, 1.0}, 0.0, 1.5, true,
       {0.0, 2.0}, none},
      // vp in [1/2, 3/5] asks v d >= 1/2: d >= 1/4 or d <= -1/2; the box holds d in [-2/5, 2/5].
      {"the slot cuts through a slope holding 0", {0.0, 0.0}, 0.0, {-1.0, 2.0}, 0.0, {0.6, 1.4}, {0.5, 0.6}, 0.0, 1.0,
       true, {1.25, 1.4}, none},
      {"the slot leaves out a middle part", {0.0, 0.0}, 0.0, {-1.0, 2.0}, 0.0, {0.0, 2.0}, {0.5, 0.6}, 0.0, 1.0, true,
       {0.0, 2.0}, {0.5, 1.25}},
      // s = 0, vp = d on d in [-1, 1], vp <= -1/2 and lambda 1: the forms of s + lambda vp and of
      // s_bar + lambda vp both carry lambda vp's slope, so the points with d <= -1/2 stay.
      {"the multiplier's slope in the lower form", {0.0, 0.0}, 0.0, {1.0, 1.0}, 0.0, {0.0, 2.0}, {-10.0, -0.5}, 1.0,
       0.0, true, {0.0, 0.5}, none},
  };
  for (const form_case& t : cases) {
    SCOPED_TRACE(t.name);
    box4 box{{t.side0, interval{0.0, 1.0}, interval{0.0, 1.0}, interval{0.0, 1.0}}};
    const std::array<double, 4> c = centre_of(box);
    box_bounds b;
    b.centre = c;
    const interval zero{0.0, 0.0};
    b.s_centre = b.s_bar_centre = point_interval(t.s_c);
    b.vp_centre = point_interval(t.vp_c);
    b.s_slope = b.s_bar_slope = {t.g, zero, zero, zero};
    b.vp_slope = {t.v, zero, zero, zero};
    for (std::size_t i = 0; i < 4; ++i) b.offset[i] = box.side[i] - c[i];
    b.s = b.s_centre + t.g * b.offset[0];
    b.vp = b.vp_centre + t.v * b.offset[0];
    b.ratio = {interval{-1.0, 1.0}, interval{-1.0, 1.0}};  // no ratio bound
    b.share = {entire_interval(), entire_interval()};
    box4 cut = box;
    std::array<interval, 4> left_out{none, none, none, none};
    const bool kept = contract_to_slot(cut, b, t.slot, &left_out) &&
                      contract_to_bound(cut, b, t.slot, 0.0, t.limit, &left_out) &&
                      contract_to_bound(cut, b, t.slot, t.lambda, t.limit, &left_out);
    ASSERT_EQ(kept, t.kept);
    // The ends are rounded outward (the cut side holds the exact one, the part left out lies
    // inside it), by an ulp or so.
    constexpr double ulps = 1e-14;
    if (kept) {
      EXPECT_LE(cut.side[0].lo, t.cut0.lo);
      EXPECT_GE(cut.side[0].hi, t.cut0.hi);
      EXPECT_NEAR(cut.side[0].lo, t.cut0.lo, ulps);
      EXPECT_NEAR(cut.side[0].hi, t.cut0.hi, ulps);
      EXPECT_EQ(left_out[0].lo > left_out[0].hi, t.left_out0.lo > t.left_out0.hi);
      if (t.left_out0.lo <= t.left_out0.hi) {
        EXPECT_GE(left_out[0].lo, t.left_out0.lo);
        EXPECT_LE(left_out[0].hi, t.left_out0.hi);
        EXPECT_NEAR(left_out[0].lo, t.left_out0.lo, ulps);
        EXPECT_NEAR(left_out[0].hi, t.left_out0.hi, ulps);
      }
      for (std::size_t i = 1; i < 4; ++i) EXPECT_GT(left_out[i].lo, left_out[i].hi) << "side " << i;
    }
    const double bound = slot_lower_bound(b, t.slot, t.lambda);
    for (int n = 0; n <= 64; ++n) {
      const double x = t.side0.lo + width(t.side0) * n / 64.0, d = x - c[0];
      const double s_x = t.s_c + std::min(t.g.lo * d, t.g.hi * d);
      const double vp_x = t.vp_c + std::max(t.v.lo * d, t.v.hi * d);
      if (!contains(t.slot, vp_x)) continue;
      EXPECT_GE(s_x, bound) << "x_0 = " << x;
      if (!(s_x <= t.limit)) continue;
      EXPECT_TRUE(kept && contains(cut.side[0], x)) << "x_0 = " << x;
      EXPECT_FALSE(left_out[0].lo < x && x < left_out[0].hi) << "x_0 = " << x;
    }
  }
}

}  // namespace

}  // namespace vpscan
