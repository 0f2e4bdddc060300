// surviving_blocks against the exact scalar decision on every SIMD target: the same survivors and the
// same progress, with best tables swept, random, raised and partly empty; and the dispatch itself,
// which must follow the pinned target or every comparison compares one target with itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "sweep/fast_sweep.hpp"
#include "sweep/kernels/best_envelope.hpp"
#include "sweep/kernels/block_filter.hpp"
#include "sweep/kernels/coarse_grid.hpp"
#include "sweep/sweep_axes.hpp"
#include "sweep/unit_terms.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/kernel_cases.hpp"

namespace vpscan {

#include "sweep/kernels/block_bound-inl.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using ::vpscan::show;

class BlockFilter : public testing::TestWithParam<std::uint32_t> {};

// A best table of `slots` entries and the NaN sentinel after them.
std::vector<double> with_sentinel(std::vector<double> best) {
  best.push_back(nan);
  return best;
}

// The final best s per slot of a real sweep over a small grid (the grid itself when it is small).
const std::vector<double>& swept_best(std::uint32_t points, std::size_t slots, bool crossed, moment_mode mode) {
  static std::map<std::tuple<std::uint32_t, std::size_t, bool, moment_mode>, std::vector<double>> cache;
  const auto key = std::tuple{std::min<std::uint32_t>(points, 9), slots, crossed, mode};
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  const sweep_result result = fast_sweep(uniform_settings(std::get<0>(key), slots, crossed, mode), nullptr);
  std::vector<double> best(slots, inf);
  for (std::size_t k = 0; k < slots; ++k) {
    if (const s_vp_tp* r = result.table.at(k)) best[k] = r->s;
  }
  return cache.emplace(key, with_sentinel(std::move(best))).first->second;
}

// Random best s in [-0.01, 0.06] for the first `occupied` slots, empty after; not monotone.
std::vector<double> random_best(std::size_t slots, std::size_t occupied, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<double> best(slots, inf);
  for (std::size_t k = 0; k < occupied; ++k) best[k] = -0.01 + 0.07 * uniform(random);
  return with_sentinel(std::move(best));
}

// The same table with every occupied slot's best raised: the envelope of a table from earlier in a
// sweep, which the filter is handed while the best it looks up has since fallen.
std::vector<double> raised(std::vector<double> best, double by) {
  for (std::size_t k = 0; k + 1 < best.size(); ++k) best[k] += by;
  return best;
}

struct best_variant {
  std::string name;
  std::vector<double> best;      // looked up, with the sentinel
  std::vector<double> envelope;  // the table the envelope is made of
  bool one_segment;              // a single envelope segment instead of the target's lane count
  bool whole_table;              // the envelope over every slot instead of the unit's positions
};

std::vector<best_variant> variants_of(const kernel_case& c, std::size_t slots, std::uint64_t seed) {
  const std::vector<double>& swept = swept_best(c.points, slots, c.crossed, c.moment);
  const std::vector<double> full = random_best(slots, slots, seed);
  const std::size_t occupied = std::max<std::size_t>(1, slots / 3);
  const std::vector<double> partial = random_best(slots, occupied, seed + 1);
  const std::vector<double> empty = random_best(slots, 0, seed);
  // A zoomed scan's table: its lowest slots empty.
  std::vector<double> late = random_best(slots, slots, seed + 2);
  std::fill(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(slots / 2), inf);
  return {{"swept best", swept, swept, false, false},
          {"swept best, envelope over the whole table", swept, swept, false, true},
          {"swept best, envelope of a higher table", swept, raised(swept, 0.01), false, false},
          {"random best", full, full, false, false},
          {"random best, one envelope segment", full, full, true, false},
          {"random best, envelope over the whole table", full, full, false, true},
          {"random best, empty after slot " + std::to_string(occupied), partial, partial, false, false},
          {"all slots empty", empty, empty, false, false},
          {"random best, empty below slot " + std::to_string(slots / 2), late, late, false, false},
          {"random best, empty below slot " + std::to_string(slots / 2) + ", whole table", late, late, false, true}};
}

struct filter_call {
  filter_progress progress;
  std::vector<block_index> survivors;
};

// The calls a sweep makes over rows [begin, end): each resumes at the row after the last survivor's.
std::vector<filter_call> scalar_calls(const block_grid& grid, std::size_t begin, std::size_t end,
                                      const std::vector<double>& best, std::size_t slots) {
  std::vector<filter_call> calls;
  std::vector<block_index> out(grid.columns);
  for (std::size_t row = begin; row < end;) {
    const filter_progress p = surviving_blocks_scalar(grid, row, end, best_s_array(best), slots, out.data());
    calls.push_back({p, {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(p.survivors)}});
    row = p.next_row;
  }
  return calls;
}

std::string show(const filter_progress& p) {
  return "{survivors " + std::to_string(p.survivors) + ", next row " + std::to_string(p.next_row) + "}";
}

// Block (r, j) as the exact test sees it.
std::string show_block(const unit_terms& unit, const block_grid& grid, const std::vector<double>& best,
                       std::size_t slots, block_index b) {
  const double vp = unit.vp(b.row, b.column);
  const auto k = slot_index(vp, grid.window);
  const double best_k = best[k ? *k : slots];
  const bound_test<double> t =
      block_bound_test(grid.bound0[b.row] + grid.bound1[b.column], best_k, grid.cos0[b.row] + grid.cos1[b.column],
                       grid.sin0[b.row] + grid.sin1[b.column], 3.0);
  return "(row " + std::to_string(b.row) + ", column " + std::to_string(b.column) + ": vp " + show(vp) + ", slot " +
         (k ? std::to_string(*k) : "none") + ", best " + show(best_k) + ", above " + show(t.above) + ", gap " +
         show(t.gap) + ")";
}

TEST_P(BlockFilter, SurvivingBlocksMatchTheExactScalarDecision) {
  std::size_t survived = 0, pruned = 0;
  std::uint64_t seed = GetParam();
  for (const kernel_case c : cases_of(GetParam())) {
    const sweep_settings settings = uniform_settings(c.points, 1000, c.crossed, c.moment);
    const sweep_axes axes(settings);
    const std::size_t n = c.points;
    for (const std::size_t slots : {std::size_t{1}, std::size_t{84}, std::size_t{1000}}) {
      // The default vp window and one around the frontier's end, where the scale is twelve times larger.
      for (const auto& [vp_lo, vp_hi] : {std::pair{0.0, 1.0}, std::pair{0.02, 0.0834}}) {
        for (const auto& [a_0, b_0] : units_of(axes)) {
          unit_terms unit;
          unit.build(a_0, b_0, settings, axes);
          for (const best_variant& v : variants_of(c, slots, ++seed)) {
            const slot_window window = slot_window_of(slots, vp_lo, vp_hi);
            const block_grid exact = unit.grid(coarse_grid{}, window);  // the scalar test reads no coarse part
            // The whole unit as the sweep filters it, and a middle band of rows.
            for (const auto& [begin, end] : {std::pair{std::size_t{0}, n}, std::pair{n / 3, n - n / 3}}) {
              const std::vector<filter_call> expected = scalar_calls(exact, begin, end, v.best, slots);
              std::size_t tested_to = begin;
              for (const filter_call& e : expected) {
                survived += e.survivors.size();
                pruned += (e.progress.next_row - tested_to) * n - e.survivors.size();
                tested_to = e.progress.next_row;
              }
              for_each_target([&, a_0 = a_0, b_0 = b_0, begin = begin, end = end, vp_lo = vp_lo,
                               vp_hi = vp_hi](const char* target) {
                const std::size_t segments = v.one_segment ? 1 : envelope_segments();
                coarse_unit coarse;
                coarse.prepare(unit.bound_terms0(), unit.bound_terms1(), window);
                const long first = v.whole_table ? -1 : coarse.first_position();
                const long last = v.whole_table ? static_cast<long>(slots) - 1 : coarse.last_position();
                coarse.use(envelope_of(best_s_array(v.envelope), slots, segments, first, last));
                // The unit's own tile height, or one of 3 or 32 rows, by turns: the survivors must not
                // depend on it.
                const std::size_t heights[] = {tile_rows_for(n), 3, 32};
                const std::size_t tile_rows = heights[(seed + begin) % 3];
                block_grid grid = unit.grid(coarse.grid(), window);
                grid.tile_rows = tile_rows;
                // Room for the columns, then a canary the kernel must leave alone.
                constexpr block_index canary{0xffffffffu, 0xffffffffu};
                std::vector<block_index> out(n + 16, canary);
                std::size_t row = begin;
                for (const filter_call& e : expected) {
                  const auto where = [&] {
                    return std::string(target) + ", " + describe(c) + ", slots " + std::to_string(slots) +
                           ", vp window " + show(vp_lo) + ":" + show(vp_hi) + ", " + v.name + ", tiles of " +
                           std::to_string(tile_rows) + " rows, " +
                           unit_name(a_0, b_0) + ", rows from " + std::to_string(row) + " to " + std::to_string(end);
                  };
                  const filter_progress got = surviving_blocks(grid, row, end, best_s_array(v.best), slots, out.data());
                  if (got.survivors != e.progress.survivors || got.next_row != e.progress.next_row) {
                    ADD_FAILURE() << where() << ": expected " << show(e.progress) << ", got " << show(got)
                                  << (e.survivors.empty() ? ""
                                                          : ", first expected survivor " +
                                                                show_block(unit, exact, v.best, slots, e.survivors[0]));
                    return;
                  }
                  for (std::size_t i = 0; i < got.survivors; ++i) {
                    if (out[i].row == e.survivors[i].row && out[i].column == e.survivors[i].column) continue;
                    ADD_FAILURE() << where() << ": survivor " << i << " expected "
                                  << show_block(unit, exact, v.best, slots, e.survivors[i]) << ", got (row "
                                  << out[i].row << ", column " << out[i].column << ")";
                    return;
                  }
                  for (std::size_t i = n; i < out.size(); ++i) {
                    if (out[i].row == canary.row && out[i].column == canary.column) continue;
                    ADD_FAILURE() << where() << ": wrote entry " << i << " past the room for " << n << " columns";
                    return;
                  }
                  row = got.next_row;
                }
              });
            }
          }
        }
      }
    }
  }
  // The cases must reach both outcomes, or the comparison proves little.
  EXPECT_GT(survived, 0u);
  EXPECT_GT(pruned, 0u);
}

INSTANTIATE_TEST_SUITE_P(Points, BlockFilter, testing::ValuesIn(kernel_points), points_name);

// A tile of 32 rows, which is halved and quartered, whose rows but one cannot hold a winner (their
// bound shares raised by 10) while every block of the one left is a survivor (every best raised by
// 1, above every bound): each part must be tested on its own rows' terms, wherever the row lies, so
// the survivors are the scalar decision's.
TEST(BlockFilter, EachPartOfATileIsTestedOnItsOwnRows) {
  constexpr std::uint32_t n = 40;
  constexpr std::size_t slots = 1000;
  const sweep_settings settings = uniform_settings(n, slots, false, moment_mode::strict);
  const sweep_axes axes(settings);
  const std::vector<double> best = raised(swept_best(n, slots, false, moment_mode::strict), 1.0);
  const slot_window window = slot_window_of(slots, 0.0, 1.0);
  constexpr std::size_t tile_rows = 32;
  std::size_t survived = 0;
  for (const std::size_t kept_row : {0u, 5u, 7u, 8u, 12u, 15u, 16u, 21u, 24u, 31u}) {
    for (const auto& [a_0, b_0] : units_of(axes)) {
      unit_terms unit;
      unit.build(a_0, b_0, settings, axes);
      bound_terms rows = unit.bound_terms0();
      std::vector<double> share(rows.share, rows.share + rows.count);
      for (std::size_t r = 0; r < tile_rows; ++r) share[r] += r == kept_row ? 0.0 : 10.0;
      rows.share = share.data();
      block_grid exact = unit.grid(coarse_grid{}, window);
      exact.bound0 = share.data();
      const std::vector<filter_call> expected = scalar_calls(exact, 0, n, best, slots);
      for (const filter_call& e : expected) survived += e.survivors.size();
      for_each_target([&, a_0 = a_0, b_0 = b_0](const char* target) {
        coarse_unit coarse;
        coarse.prepare(rows, unit.bound_terms1(), window);
        coarse.use(envelope_of(best_s_array(best), slots, envelope_segments(), coarse.first_position(), coarse.last_position()));
        block_grid grid = unit.grid(coarse.grid(), window);
        grid.bound0 = share.data();
        grid.tile_rows = tile_rows;
        std::vector<block_index> out(n);
        std::size_t row = 0;
        for (const filter_call& e : expected) {
          const filter_progress got = surviving_blocks(grid, row, n, best_s_array(best), slots, out.data());
          const bool same = got.survivors == e.progress.survivors && got.next_row == e.progress.next_row &&
                            std::equal(e.survivors.begin(), e.survivors.end(), out.begin(), [](block_index x, block_index y) {
                              return x.row == y.row && x.column == y.column;
                            });
          if (!same) {
            ADD_FAILURE() << target << ", " << unit_name(a_0, b_0) << ", row " << kept_row
                          << " of the first 32 not raised, rows from " << row << ": expected " << show(e.progress) << ", got "
                          << show(got);
            return;
          }
          row = got.next_row;
        }
      });
    }
  }
  EXPECT_GT(survived, 0u);
}

// A tile's share is rounded down to a float by stepping the bits: it must be the float that
// nextafter gives, on both sides of zero, at zero, past the float range and on random magnitudes.
TEST(BlockFilter, TileSharesRoundDownToTheNearestFloat) {
  const auto reference = [](double x) {
    const float f = static_cast<float>(x);
    return static_cast<double>(f) > x ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
  };
  std::vector<double> cases = {0.0, -0.0, 1.0, -1.0, 1.0 + 1e-12, 1.0 - 1e-12, -1.0 + 1e-12, -1.0 - 1e-12, 1e-300,
                               -1e-300, 1e-45, -1e-45, 3.4028235677973366e38, 1e39, -1e39, inf, -inf, 0.1, -0.1};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-160, 140);
  for (int k = 0; k < 100000; ++k) cases.push_back(std::ldexp(mantissa(random), exponent(random)));
  for (const double x : cases) {
    const float got = float_at_most(x), want = reference(x);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << show(x);
    ASSERT_FALSE(static_cast<double>(got) > x) << show(x);
  }
  EXPECT_TRUE(std::isnan(float_at_most(nan)));
}

// Pinning a target must reach the kernels, or every comparison above compares one target with itself.
TEST(BlockFilter, DispatchFollowsThePinnedTarget) {
  const std::map<std::string, std::size_t> float_lanes = {{"SCALAR", 1}, {"EMU128", 4}, {"SSSE3", 4},   {"SSE4", 4},
                                                          {"AVX2", 8},   {"AVX3", 16},  {"AVX3_DL", 16}};
  std::size_t known = 0;
  for_each_target([&](const char* target) {
    const auto lanes = float_lanes.find(target);
    if (lanes == float_lanes.end()) return;
    ++known;
    EXPECT_EQ(envelope_segments(), std::min(lanes->second, best_envelope::max_segments)) << target;
  });
  EXPECT_GT(known, 0u);
}

}  // namespace

}  // namespace vpscan
