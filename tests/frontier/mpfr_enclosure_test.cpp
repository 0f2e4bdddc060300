// The MPFR enclosure of the certificate's check: it holds the mpmath reference, the model's records
// at the equal-coefficient band and their mirror images, and sampled points of random boxes, whose
// s lies above its slot bound.

#include "frontier/mpfr_enclosure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <random>
#include <vector>

#include "frontier/frontier_bounds.hpp"
#include "frontier/frontier_search.hpp"
#include "model/s_vp_tp.hpp"
#include "tests/frontier/box_fixtures.hpp"

namespace vpscan {

namespace {

TEST(MpfrEnclosure, ThinBoxesHoldTheMpmathReference) {
  const std::vector<table_row> rows = read_table();
  ASSERT_GE(rows.size(), 40u);
  for (const table_row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a0 << " " << r.b0 << " " << r.beta0 << " " << r.beta1 << " " << r.crossed);
    const mpfr_box_figures m = mpfr_enclosure(box_around(r.a0, r.b0, r.beta0, r.beta1), r.crossed);
    EXPECT_LE(m.s.lo, r.s);
    EXPECT_GE(m.s.hi, r.s);
    EXPECT_LE(m.vp.lo, r.vp);
    EXPECT_GE(m.vp.hi, r.vp);
    EXPECT_LT(width(m.s) + width(m.vp), 1e-9);  // thin: only the equal-coefficient piece widens them
  }
}

// Records at the band's edges of either component, one double outside them and inside, on both
// sides of the diagonal, and their three images, in thin boxes: all enclosed, and the piece's jump
// seen (so the enclosure does take the piece's own values, not only the general formula's).
TEST(MpfrEnclosure, TheEqualCoefficientPieceAndItsMirrorAreEnclosed) {
  constexpr double slack = 1e-13;
  int jumps = 0;
  for (const bool crossed : {false, true}) {
    for (const double a0 : {0.02, 0.3, 0.70710678118654757, 0.9999}) {
      for (int i = 0; i < 2; ++i) {
        for (const bool up : {false, true}) {
          const double edge = equal_edge(a0, i, up, crossed);
          for (const double b0 : {edge, std::nextafter(edge, up ? 1.0 : 0.0), std::nextafter(edge, a0)}) {
            for (const auto& [beta0, beta1] : {std::pair{0.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
              SCOPED_TRACE(::testing::Message() << std::setprecision(17) << a0 << " " << b0 << " " << beta0 << " "
                                                << beta1 << " crossed " << crossed);
              const box4 box = box_around(a0, b0, beta0, beta1);
              const mpfr_box_figures m = mpfr_enclosure(box, crossed);
              const std::array<s_vp_tp, 4> images = record_and_images(a0, b0, beta0, beta1, crossed);
              for (const s_vp_tp& r : images) {
                EXPECT_GE(r.s, m.s.lo - slack);
                EXPECT_LE(r.s, m.s.hi + slack);
                EXPECT_GE(r.vp, m.vp.lo - slack);
                EXPECT_LE(r.vp, m.vp.hi + slack);
                const interval slot{r.vp - slack, r.vp + slack};
                EXPECT_LE(mpfr_slot_lower_bound(box, crossed, slot, -1.0).lower, r.s + slack);
              }
              if (std::fabs(images[0].s - images[1].s) > 1e-11) ++jumps;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(jumps, 20);
}

// Random boxes of many sizes, some astride the diagonal and some at the faces: sampled records (best
// gamma) lie in the enclosures, and above the slot bound, with a multiplier, of a slot about them.
TEST(MpfrEnclosure, SampledPointsLieInTheEnclosures) {
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double slack = 1e-12;
  for (int trial = 0; trial < 150; ++trial) {
    const bool crossed = trial % 2 == 1;
    const double w = std::pow(10.0, -6.0 * unit(rng));
    const box4 box = random_box_near(w, trial % 5 == 0, trial % 3 == 0, rng, unit);
    const mpfr_box_figures m = mpfr_enclosure(box, crossed);
    const double lambda = 3.0 * unit(rng) - 1.0;
    for (int n = 0; n < 4; ++n) {
      double x[4];
      for (std::size_t k = 0; k < 4; ++k) x[k] = box.side[k].lo + width(box.side[k]) * unit(rng);
      const s_vp_tp r = frontier_record(sin_quarter(x[0]), sin_quarter(x[1]), x[2], x[3], crossed);
      SCOPED_TRACE(::testing::Message() << trial << ": " << r.a[0] << " " << r.b[0] << " " << x[2] << " " << x[3]);
      EXPECT_GE(r.s, m.s.lo - slack);
      EXPECT_LE(r.s, m.s.hi + slack);
      EXPECT_GE(r.vp, m.vp.lo - slack);
      EXPECT_LE(r.vp, m.vp.hi + slack);
      const interval slot{r.vp - 1e-3 * unit(rng) - slack, r.vp + 1e-3 * unit(rng) + slack};
      EXPECT_LE(mpfr_slot_lower_bound(box, crossed, slot, lambda).lower, r.s + slack);
    }
  }
}

// A box astride the diagonal, its weights near 1, from a slot that holds vp = 1/12 (3 slots of
// 0.075:0.0834 to 1e-4): s >= s_bar >= 0 less the band's shift, so the bound must come within the
// band of 0, as the project's does; m e^2 taken as (u / 2) e alone, which takes both signs there,
// left it below that slot's L of -9.79e-5.
TEST(MpfrEnclosure, TheLowerFormStaysNonNegativeAstrideTheDiagonal) {
  const box4 box{{interval{0.7853981633974483, 0.9817477042468103}, interval{0.7853981633974483, 0.9817477042468103},
                  interval{0.875, 1.0}, interval{0.875, 1.0}}};
  const interval slot{0.0813, 0.0855};
  EXPECT_GE(mpfr_slot_lower_bound(box, false, slot, 0.0).lower, -2e-10);
  EXPECT_GE(slot_lower_bound(bound_box(box, false), slot, 0.0), -2e-10);
}

}  // namespace

}  // namespace vpscan
