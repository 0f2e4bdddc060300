// The hierarchical pruning: every bound the tree uses against the computed values it bounds, and
// sweeps through the tree against the literal sweep, bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/accurate_moment.hpp"
#include "model/figures.hpp"
#include "model/s_vp_tp.hpp"
#include "sweep/fast_sweep.hpp"
#include "sweep/grid_enclosure.hpp"
#include "sweep/grid_tree.hpp"
#include "sweep/reference_sweep.hpp"
#include "sweep/sweep_axes.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/show.hpp"
#include "tests/support/sweep_cases.hpp"

namespace vpscan {

namespace {

// Grids where the bounds are hardest: the whole box (zero and unit coefficients, the diagonal), a
// narrow band about the diagonal where the strict formula cancels, steps far below the diagonal's
// 1e-10 tolerance, and the corner of small coefficients.
const std::array<axis_range, axis_count> hard_grids[] = {
    {{{0.0, 1.0, 11}, {0.0, 1.0, 11}, {0.0, 1.0, 9}, {0.0, 1.0, 9}, {0.0, 1.0, 5}}},
    {{{0.45, 0.55, 9}, {0.46, 0.54, 8}, {0.0, 1.0, 9}, {0.0, 1.0, 9}, {0.0, 1.0, 5}}},
    {{{0.5, 0.5 + 4e-10, 5}, {0.5, 0.5 + 3e-10, 4}, {0.0, 1.0, 7}, {0.0, 1.0, 7}, {0.0, 1.0, 5}}},
    {{{0.0, 0.05, 7}, {0.0, 0.04, 6}, {0.0, 1.0, 7}, {0.9, 1.0, 7}, {0.0, 1.0, 5}}},
    {{{0.9, 1.0, 6}, {0.95, 1.0, 6}, {0.0, 0.2, 7}, {0.0, 1.0, 7}, {0.0, 1.0, 5}}},
};

// Each unit's quadratics hold the moment, vp's share and the bound's share exactly as the sweep
// computes them, at every weight of the grid, for both components.
TEST(GridEnclosure, UnitQuadraticsHoldTheComputedColumns) {
  for (const auto& axes : hard_grids) {
    for (const bool crossed : {false, true}) {
      for (const moment_mode moment : {moment_mode::strict, moment_mode::accurate}) {
        const sweep_settings settings = settings_of(axes, crossed, moment);
        const sweep_axes grid(settings);
        const grid_enclosure enclosure(settings, grid);
        for (std::uint32_t i0 = 0; i0 < grid.a_0.size(); ++i0) {
          for (std::uint32_t i1 = 0; i1 < grid.b_0.size(); ++i1) {
            for (int k = 0; k < 2; ++k) {
              const double a0 = grid.a_0[i0], b0 = grid.b_0[i1];
              const double a = k == 0 ? a0 : completed_coefficient(crossed ? b0 : a0);
              const double b = k == 0 ? b0 : completed_coefficient(crossed ? a0 : b0);
              const grid_enclosure::unit_component u = enclosure.component_of(i0, i1, k);
              const fraction_column& weights = k == 0 ? grid.beta_0 : grid.beta_1;
              for (std::size_t j = 0; j < weights.count; ++j) {
                const double beta = weights.value[j];
                const double p = component_moment(a, b, beta, moment);
                const mixing_parts parts = mixing_parts_of(coefficient_terms_of(a, b), fraction_terms_of(beta));
                const double vp_share = (0.0 + p) - correction_of(a, b, beta);
                const double bound_share = p - 0.5 * (parts.a2_beta + parts.b2_one_minus);
                const std::string what = pairing_and_moment(crossed, moment) + ", a " + show(a) + ", b " + show(b) +
                                         ", beta " + show(beta) + ", component " + std::to_string(k);
                const auto holds = [&](const grid_enclosure::quadratic_terms& t, double x, const char* field) {
                  const std::array<double, 2> r = grid_enclosure::range_of(t, beta, beta);
                  EXPECT_TRUE(r[0] <= x && x <= r[1]) << what << ": " << field << " " << show(x) << " outside ["
                                                      << show(r[0]) << ", " << show(r[1]) << "]";
                };
                holds(u.moment, p, "P");
                holds(u.vp_share, vp_share, "P - C");
                holds(u.bound_share, bound_share, "P - (A + B) / 2");
                EXPECT_LE(std::fabs(p), u.largest_moment) << what;
              }
            }
          }
        }
      }
    }
  }
}

// The strict moment's error bound against the exact value of the same expression on the basis's
// doubles, in binary128 (113 bits: the products of two doubles are exact, the rest within 2^-113):
// nearest the diagonal the computed moment is off by far more than any relative bound, and the
// bound must still hold.
TEST(GridEnclosure, StrictMomentErrorBoundHoldsNearTheDiagonal) {
  const std::array<double, 6> gaps{1e-3, 1e-5, 1e-7, 1e-8, 3e-10, 1.5e-10};
  int large = 0;
  for (const double a : {0.05, 0.3, 0.5, 0.7071, 0.99}) {
    for (const double gap : gaps) {
      for (const double b : {a + gap, a - gap}) {
        std::array<axis_range, axis_count> axes{};
        axes[axis_a_0] = {a, a, 1};
        axes[axis_b_0] = {b, b, 1};
        axes[axis_beta_0] = axes[axis_beta_1] = {0.0, 1.0, 41};
        axes[axis_gamma_0] = {0.0, 1.0, 2};
        const sweep_settings settings = settings_of(axes, false, moment_mode::strict);
        const sweep_axes grid(settings);
        const grid_enclosure enclosure(settings, grid);
        const grid_enclosure::unit_component u = enclosure.component_of(0, 0, 0);
        const moment_basis m = moment_basis_of(a, b);
        ASSERT_EQ(m.kind, moment_case::general);
        for (std::size_t j = 0; j < grid.beta_0.count; ++j) {
          const double beta = grid.beta_0.value[j];
          using q = __float128;
          const q x = beta, one_minus = q(1) - x;
          const q sum = (q(m.a6) * (x * x) + q(m.b6) * (one_minus * one_minus)) +
                        (q(m.a4) * q(m.b2) * x) * (q(4) - q(7) * x) +
                        (q(m.a2) * q(m.b4) * one_minus) * (q(7) * x - q(3));
          const q exact = sum / q(m.d2_twice) + (q(1) - one_minus * (q(6) * x)) * q(m.w_ab) * q(m.log_ab);
          const double computed = moment_at(m, beta);
          const double off = static_cast<double>(q(computed) - exact);
          EXPECT_LE(std::fabs(off), u.moment.err) << "a " << show(a) << ", b " << show(b) << ", beta " << show(beta);
          if (std::fabs(off) > 1e-12 * std::fabs(computed)) ++large;
        }
      }
    }
  }
  EXPECT_GT(large, 0) << "no case where the rounding is far beyond a relative bound";
}

// Single blocks at the weights 0 and 1, where the sine terms vanish and the bound of s is reached at
// gamma 0 or 1, both grid values: the bound and the computed s then differ by their roundings alone,
// which the margin must cover. Likewise every block's vp lies in its own enclosure, a point.
TEST(GridEnclosure, SingleBlockBoundsHoldWhereTheyAreReached) {
  std::array<axis_range, axis_count> axes{};
  axes[axis_a_0] = {0.0, 1.0, 61};
  axes[axis_b_0] = {0.0, 1.0, 59};
  axes[axis_beta_0] = axes[axis_beta_1] = {0.0, 1.0, 2};
  axes[axis_gamma_0] = {0.0, 1.0, 2};
  for (const bool crossed : {false, true}) {
    for (const moment_mode moment : {moment_mode::strict, moment_mode::accurate}) {
      const sweep_settings settings = settings_of(axes, crossed, moment, 100000);
      const sweep_axes grid(settings);
      grid_enclosure enclosure(settings, grid);
      const slot_window slots = slot_window_of(settings);
      for (std::uint32_t i0 = 0; i0 < 61; ++i0) {
        for (std::uint32_t i1 = 0; i1 < 59; ++i1) {
          for (std::uint32_t i2 = 0; i2 < 2; ++i2) {
            for (std::uint32_t i3 = 0; i3 < 2; ++i3) {
              index_box box;
              box.lo = box.hi = {i0, i1, i2, i3};
              enclosure.prepare(box);
              const box_enclosure e = enclosure.enclose(box);
              if (!e.finite) continue;
              for (std::uint32_t i4 = 0; i4 < 2; ++i4) {
                const s_vp_tp r(grid.a_0[i0], grid.b_0[i1], grid.beta_0.value[i2], grid.beta_1.value[i3],
                                grid.gamma_0.value[i4], crossed, moment);
                const double position = slot_position(r.vp, slots.lo, slots.scale, 0.5);
                ASSERT_LE(e.s_low, r.s) << pairing_and_moment(crossed, moment) << ": " << show(&r);
                ASSERT_TRUE(e.position_lo <= position && position <= e.position_hi)
                    << pairing_and_moment(crossed, moment) << ": " << show(&r) << " at " << show(position);
              }
            }
          }
        }
      }
    }
  }
}

// Random boxes of the hard grids (and windows of the slots), every point inside evaluated by the
// record: the box's bound of s lies below every computed s, and every computed slot position inside
// the box's range.
TEST(GridEnclosure, BoxBoundsHoldEveryPointOfTheBox) {
  std::mt19937 random(20261219);
  int boxes = 0, finite = 0;
  for (const auto& axes : hard_grids) {
    for (const bool crossed : {false, true}) {
      for (const moment_mode moment : {moment_mode::strict, moment_mode::accurate}) {
        for (const auto& window : {std::array<double, 2>{0.0, 1.0}, std::array<double, 2>{0.06, 0.0834}}) {
          const sweep_settings settings = settings_of(axes, crossed, moment, 700, window[0], window[1]);
          const sweep_axes grid(settings);
          grid_enclosure enclosure(settings, grid);
          const slot_window slots = slot_window_of(settings);
          for (int trial = 0; trial < 12; ++trial) {
            index_box box;
            for (std::size_t k = 0; k < 4; ++k) {
              std::uniform_int_distribution<std::uint32_t> pick(0, settings.axes[k].count - 1);
              const std::uint32_t x = pick(random), y = trial < 4 ? x : pick(random);
              box.lo[k] = std::min(x, y), box.hi[k] = std::max(x, y);
            }
            enclosure.prepare(box);
            const box_enclosure e = enclosure.enclose(box);
            ++boxes;
            if (!e.finite) continue;
            ++finite;
            for (std::uint32_t i0 = box.lo[0]; i0 <= box.hi[0]; ++i0) {
              for (std::uint32_t i1 = box.lo[1]; i1 <= box.hi[1]; ++i1) {
                for (std::uint32_t i2 = box.lo[2]; i2 <= box.hi[2]; ++i2) {
                  for (std::uint32_t i3 = box.lo[3]; i3 <= box.hi[3]; ++i3) {
                    for (std::size_t i4 = 0; i4 < grid.gamma_0.count; ++i4) {
                      const s_vp_tp r(grid.a_0[i0], grid.b_0[i1], grid.beta_0.value[i2], grid.beta_1.value[i3],
                                      grid.gamma_0.value[i4], crossed, moment);
                      const double position = slot_position(r.vp, slots.lo, slots.scale, 0.5);
                      ASSERT_LE(e.s_low, r.s) << pairing_and_moment(crossed, moment) << ": " << show(&r);
                      ASSERT_TRUE(e.position_lo <= position && position <= e.position_hi)
                          << pairing_and_moment(crossed, moment) << ": " << show(&r) << " at " << show(position)
                          << " outside [" << show(e.position_lo) << ", " << show(e.position_hi) << "]";
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  // Most boxes get a bound at all (those that do not are across the diagonal or its tolerance band).
  EXPECT_GT(finite, boxes / 2) << finite << " finite bounds of " << boxes << " boxes";
}

// Restores the automatic choice when a test ends, however it ends.
struct tree_policy_scope {
  tree_policy_scope(tree_use use, tree_shape shape) { set_tree_policy(use, shape); }
  ~tree_policy_scope() { set_tree_policy(tree_use::automatic); }
  tree_policy_scope(const tree_policy_scope&) = delete;
  tree_policy_scope& operator=(const tree_policy_scope&) = delete;
};

// Grids on which the tree drops much and keeps winners close to what it drops: the whole box (its
// diagonal, corners and zero coefficients hold winners), uneven counts, a zoom on the diagonal's
// strict band, windows that leave points outside the table, and a window the whole grid misses.
const grid_case tree_cases[] = {
    {"the whole box", {{{0.0, 1.0, 12}, {0.0, 1.0, 12}, {0.0, 1.0, 33}, {0.0, 1.0, 33}, {0.0, 1.0, 6}}}, 300, 0.0, 1.0},
    {"uneven counts", {{{0.0, 1.0, 9}, {0.0, 1.0, 14}, {0.0, 1.0, 41}, {0.0, 1.0, 23}, {0.0, 1.0, 5}}}, 97, 0.0, 1.0},
    {"the strict band about the diagonal",
     {{{0.45, 0.55, 10}, {0.45, 0.55, 10}, {0.3, 0.7, 30}, {0.3, 0.7, 30}, {0.3, 0.7, 5}}},
     500,
     0.075,
     0.0834},
    {"small coefficients, the frontier's end",
     {{{0.0, 0.1, 9}, {0.0, 0.1, 9}, {0.0, 1.0, 30}, {0.9, 1.0, 30}, {0.0, 1.0, 6}}},
     200,
     0.07,
     0.0834},
    {"a window with points on both sides",
     {{{0.0, 1.0, 10}, {0.0, 1.0, 10}, {0.0, 1.0, 30}, {0.0, 1.0, 30}, {0.0, 1.0, 4}}},
     400,
     0.02,
     0.06},
    {"a window no point reaches",
     {{{0.0, 1.0, 8}, {0.0, 1.0, 8}, {0.0, 1.0, 20}, {0.0, 1.0, 20}, {0.0, 1.0, 4}}},
     50,
     0.5,
     0.9},
};

// Through the tree, on small tiles and leaves so that every kind of box occurs, the table and the
// count outside it are the literal sweep's, for both pairings and moments, on one thread and on
// 2 to 7. Leaves of one unit, and leaves of up to 2 x 2 units in tiles of 5 (cut into cells of one
// and two units, which share what the plan leaves them) split on down to 2 weights near the slots'
// best.
TEST(GridTree, SweepsGiveTheLiteralTable) {
  for (const tree_shape shape : {tree_shape{4, 1, 4}, tree_shape{5, 2, 7, 2, 2.0}}) {
    const tree_policy_scope scope(tree_use::always, shape);
    const tree_counts shape_before = tree_counts_now();
    // Under the sanitizers (VPSCAN_SANITIZED, where the literal sweep runs some ten times slower) the
    // first two grids only.
    const std::size_t cases = std::getenv("VPSCAN_SANITIZED") != nullptr ? 2 : std::size(tree_cases);
    for (std::size_t n = 0; n < cases; ++n) {
      const grid_case& c = tree_cases[n];
      for (const bool crossed : {false, true}) {
        for (const moment_mode moment : {moment_mode::strict, moment_mode::accurate}) {
          const sweep_settings settings = settings_of(c, crossed, moment);
          const std::string what = std::string(c.name) + ", " + pairing_and_moment(crossed, moment) + ", leaves of " +
                                   std::to_string(shape.leaf_ab) + " units";
          const tree_counts before = tree_counts_now();
          const sweep_result expected = reference_sweep(settings, nullptr);
          expect_same_tables(expected, fast_sweep(settings, nullptr), what + ", one thread");
          for (const unsigned threads : {2u, 3u, 7u}) {
            expect_same_tables(expected, parallel_sweep(settings, threads),
                               what + ", " + std::to_string(threads) + " threads");
          }
          const tree_counts after = tree_counts_now();
          EXPECT_GT(after.nodes, before.nodes) << what;
          // Leaves of one unit drop something on every grid; the coarser leaves on some.
          if (shape.leaf_ab == 1) {
            EXPECT_GT(after.dropped_blocks + after.outside_blocks, before.dropped_blocks + before.outside_blocks)
                << what << ": the tree dropped nothing";
          }
        }
      }
    }
    const tree_counts after = tree_counts_now();
    EXPECT_GT(after.dropped_blocks + after.outside_blocks, shape_before.dropped_blocks + shape_before.outside_blocks)
        << "leaves of " << shape.leaf_ab << " units: the tree dropped nothing";
  }
}

// A unit sweeps what its cell of the plan holds: the weights of exactly the surviving boxes that
// hold the unit, each once, and counts as outside the blocks of exactly the outside boxes that hold
// it. Checks every unit of `tile`; counts the units with something outside and with something to sweep.
void expect_cells_hold_their_boxes(const tile_plan& plan, const index_box& tile, const std::string& what,
                                   std::size_t& outside_units, std::size_t& swept_units) {
  const std::uint32_t rows = tile.hi[2] + 1, columns = tile.hi[3] + 1;
  for (std::uint32_t i0 = tile.lo[0]; i0 <= tile.hi[0]; ++i0) {
    for (std::uint32_t i1 = tile.lo[1]; i1 <= tile.hi[1]; ++i1) {
      const auto holds = [i0, i1](const index_box& box) {
        return box.lo[0] <= i0 && i0 <= box.hi[0] && box.lo[1] <= i1 && i1 <= box.hi[1];
      };
      std::uint64_t outside = 0;
      for (const index_box& box : plan.outside) {
        if (holds(box)) outside += std::uint64_t{box.hi[2] - box.lo[2] + 1} * (box.hi[3] - box.lo[3] + 1);
      }
      std::vector<int> expected(std::size_t{rows} * columns, 0), got(expected.size(), 0);
      for (const index_box& box : plan.survivors) {
        if (!holds(box)) continue;
        for (std::uint32_t r = box.lo[2]; r <= box.hi[2]; ++r) {
          for (std::uint32_t j = box.lo[3]; j <= box.hi[3]; ++j) ++expected[std::size_t{r} * columns + j];
        }
      }
      const tile_plan::cell& cell = plan.cell_of(i0, i1);
      for (const weight_rectangle& w : cell.sweep) {
        for (std::uint32_t r = w.row_begin; r < w.row_end; ++r) {
          for (std::uint32_t j = w.column_begin; j < w.column_end; ++j) ++got[std::size_t{r} * columns + j];
        }
      }
      const std::string unit = what + ", unit (" + std::to_string(i0) + ", " + std::to_string(i1) + ")";
      ASSERT_EQ(cell.outside_blocks, outside) << unit;
      ASSERT_EQ(got, expected) << unit;
      outside_units += outside > 0 ? 1u : 0u;
      swept_units += cell.sweep.empty() ? 0u : 1u;
    }
  }
}

// Plans of every tile of the grids above against their final tables (so that much is dropped, next
// to boxes that survive or lie outside), in tiles cut unevenly into cells; and a plan made by hand
// whose outside box meets dropped boxes only, so that only its own end cuts its cell from theirs.
TEST(GridTree, EachUnitsCellHoldsWhatItsBoxesLeaveIt) {
  std::size_t outside_units = 0, swept_units = 0;
  for (const grid_case& c : tree_cases) {
    const sweep_settings settings = settings_of(c, false, moment_mode::strict);
    const sweep_axes axes(settings);
    const sweep_result final_table = reference_sweep(settings, nullptr);
    std::vector<double> best(settings.slots, HUGE_VAL);
    for (std::size_t k = 0; k < settings.slots; ++k) {
      if (const s_vp_tp* r = final_table.table.at(k)) best[k] = r->s;
    }
    best.push_back(std::nan(""));
    const best_s_array view(best);
    const std::uint32_t na = settings.axes[axis_a_0].count, nb = settings.axes[axis_b_0].count;
    const std::uint32_t rows = settings.axes[axis_beta_0].count, columns = settings.axes[axis_beta_1].count;
    for (const tree_shape shape : {tree_shape{5, 2, 7, 2, 2.0}, tree_shape{8, 3, 5}}) {
      for (std::uint32_t a = 0; a < na; a += shape.tile) {
        for (std::uint32_t b = 0; b < nb; b += shape.tile) {
          index_box tile;
          tile.lo = {a, b, 0, 0};
          tile.hi = {std::min(a + shape.tile, na) - 1, std::min(b + shape.tile, nb) - 1, rows - 1, columns - 1};
          const tile_plan plan = plan_tile(settings, axes, tile, view, settings.slots, shape);
          expect_cells_hold_their_boxes(plan, tile, std::string(c.name) + ", tiles of " + std::to_string(shape.tile),
                                        outside_units, swept_units);
        }
      }
    }
  }
  EXPECT_GT(outside_units, 0u);
  EXPECT_GT(swept_units, 0u);

  index_box tile;
  tile.lo = {10, 20, 0, 0}, tile.hi = {14, 24, 3, 3};
  tile_plan plan;
  const auto box = [](std::array<std::uint32_t, 4> lo, std::array<std::uint32_t, 4> hi) {
    index_box b;
    b.lo = lo, b.hi = hi;
    return b;
  };
  plan.outside = {box({10, 20, 0, 0}, {12, 24, 3, 3})};
  plan.survivors = {box({13, 20, 0, 0}, {13, 21, 1, 2}), box({13, 20, 2, 0}, {13, 21, 3, 2}),
                    box({14, 23, 1, 1}, {14, 24, 1, 1})};
  index_cells(tile, plan);
  expect_cells_hold_their_boxes(plan, tile, "a plan by hand", outside_units, swept_units);
  EXPECT_EQ(plan.cell_of(13, 20).sweep.size(), 1u) << "two rectangles that meet end to end are one";
}

}  // namespace

}  // namespace vpscan
