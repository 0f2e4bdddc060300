// The fast sweep's vector kernels against their plain one-at-a-time references, on every SIMD
// target this build compiled and this CPU runs: the same bits, the same indices, the same survivors.
// Inputs come from the sweep's own axes and unit terms, so every lane count, remainder and padding
// the sweep meets is met here.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "model/accurate_moment.hpp"
#include "sweep/fast_sweep.hpp"
#include "sweep/kernels/best_envelope.hpp"
#include "sweep/kernels/block_filter.hpp"
#include "sweep/kernels/block_minimum.hpp"
#include "sweep/kernels/coarse_grid.hpp"
#include "sweep/kernels/component_columns.hpp"
#include "sweep/sweep_axes.hpp"
#include "sweep/unit_terms.hpp"

namespace vpscan {

#include "sweep/kernels/block_bound-inl.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string show(double x) {
  char text[80];
  std::snprintf(text, sizeof text, "%a (%.17g)", x, x);
  return text;
}

bool same_bits(double x, double y) { return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y); }

// Runs body once per SIMD target compiled in and supported by this CPU, with dispatch pinned to it.
void for_each_target(const std::function<void(const char*)>& body) {
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  for (const std::int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    body(hwy::TargetName(target));
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Uniform in [0, 1) from a generator whose sequence the standard fixes.
double uniform(std::mt19937_64& random) { return static_cast<double>(random() >> 11) * 0x1p-53; }

// The units (a_0, b_0) of a case: the grid's corners, equal coefficients, and near-equal ones,
// whose general moment formula is ill-conditioned and whose moments are large (component 1 is
// nearly diagonal when a_0 and b_0 are small and close).
std::vector<std::pair<double, double>> units_of(const sweep_axes& axes) {
  const std::vector<double>& v = axes.a_0;
  const std::size_t n = v.size();
  return {{0.0, 0.0},        {0.0, 1.0},
          {1.0, 0.0},        {1.0, 1.0},
          {0.5, 0.5},        {0.3, 0.7},
          {0.7, 0.3},        {0.0, 0.5},
          {1e-3, 2e-3},      {1e-8, 0.0},
          {0.3, 0.3 + 1e-9}, {v[1], v[1]},
          {v[1], v[n / 2]},  {v[n - 1 - n / 3], v[1]}};
}

struct kernel_case {
  std::uint32_t points;
  bool crossed;
  moment_mode moment;
};

std::string describe(const kernel_case& c) {
  return "points " + std::to_string(c.points) + (c.crossed ? ", crossed" : ", direct") +
         (c.moment == moment_mode::accurate ? ", accurate" : ", strict");
}

std::vector<kernel_case> cases_of(std::uint32_t points) {
  std::vector<kernel_case> cases;
  for (const bool crossed : {false, true}) {
    for (const moment_mode mode : {moment_mode::strict, moment_mode::accurate})
      cases.push_back({points, crossed, mode});
  }
  return cases;
}

std::string unit_name(double a_0, double b_0) { return "a_0 = " + show(a_0) + ", b_0 = " + show(b_0); }

class kernels : public testing::TestWithParam<std::uint32_t> {};

// ---- fill_component_columns ----

struct column_buffers {
  static constexpr const char* names[8] = {"a2_beta", "ab2_sqrt_beta", "b2_one_minus", "P",
                                           "C",       "bound",         "cos_term",     "sin_term"};
  std::vector<double> column[8];

  // Every column filled with a NaN the kernels never write, P with the given moments if any.
  column_buffers(std::size_t n, const std::vector<double>& moments) {
    for (std::vector<double>& c : column) c.assign(n + 16, -nan);
    std::copy(moments.begin(), moments.end(), column[3].begin());
  }
  component_columns view() {
    return {column[0].data(), column[1].data(), column[2].data(), column[3].data(),
            column[4].data(), column[5].data(), column[6].data(), column[7].data()};
  }
};

TEST_P(kernels, component_columns_match_the_scalar_fill_bit_for_bit) {
  for (const kernel_case c : cases_of(GetParam())) {
    const sweep_axes axes(uniform_settings(c.points, 1000, c.crossed, c.moment));
    const std::size_t n = axes.beta_0.count;
    for (const auto& [a_0, b_0] : units_of(axes)) {
      const double a_1 = completed_coefficient(c.crossed ? b_0 : a_0);
      const double b_1 = completed_coefficient(c.crossed ? a_0 : b_0);
      for (const auto& [component, a, b, flip] : {std::tuple{0, a_0, b_0, false}, std::tuple{1, a_1, b_1, c.crossed}}) {
        // The moments computed by the kernel, or read: the case's mode (strict ones too, which the
        // kernel is told to read).
        for (const bool given : {false, true}) {
          std::vector<double> moments;
          if (given) {
            for (std::size_t j = 0; j < n; ++j)
              moments.push_back(component_moment(a, b, axes.beta_0.value[j], c.moment));
          } else if (c.moment != moment_mode::strict) {
            continue;
          }
          column_buffers expected(n, moments);
          fill_component_columns_scalar(a, b, flip, given, axes.beta_0.weights(), expected.view());
          for_each_target([&, a = a, b = b, flip = flip, component = component, a_0 = a_0,
                           b_0 = b_0](const char* target) {
            column_buffers got(n, moments);
            fill_component_columns(a, b, flip, given, axes.beta_0.weights(), got.view());
            for (std::size_t k = 0; k < 8; ++k) {
              for (std::size_t j = 0; j < n; ++j) {
                if (same_bits(expected.column[k][j], got.column[k][j])) continue;
                ADD_FAILURE() << target << ", " << describe(c) << ", " << unit_name(a_0, b_0) << ", component "
                              << component << " (a = " << show(a) << ", b = " << show(b) << ")"
                              << (given ? ", moments given" : ", moments computed") << ": " << column_buffers::names[k]
                              << "[" << j << "] (beta = " << show(axes.beta_0.value[j]) << ") expected "
                              << show(expected.column[k][j]) << ", got " << show(got.column[k][j]);
                return;
              }
            }
          });
        }
      }
    }
  }
}

// ---- block_minimum ----

// The rows (or columns) whose blocks are checked: all of them on small grids, a spread on large ones.
std::vector<std::uint32_t> checked_indices(std::uint32_t n) {
  std::vector<std::uint32_t> at;
  const std::uint32_t step = n > 40 ? 7 : 1;
  for (std::uint32_t i = 0; i < n; i += step) at.push_back(i);
  if (at.back() != n - 1) at.push_back(n - 1);
  return at;
}

std::string show(const block_point& p) { return "s = " + show(p.s) + " at gamma index " + std::to_string(p.index); }

TEST_P(kernels, block_minimum_matches_the_scalar_minimum_and_its_index) {
  for (const kernel_case c : cases_of(GetParam())) {
    const sweep_settings settings = uniform_settings(c.points, 1000, c.crossed, c.moment);
    const sweep_axes axes(settings);
    const std::vector<std::uint32_t> rows = checked_indices(c.points);
    for (const auto& [a_0, b_0] : units_of(axes)) {
      unit_terms unit;
      unit.build(a_0, b_0, settings, axes);
      const component_terms& c0 = unit.component0();
      const component_terms& c1 = unit.component1();
      std::vector<block_point> expected;
      for (const std::uint32_t i2 : rows) {
        for (const std::uint32_t i3 : rows) {
          expected.push_back(block_minimum_scalar(c0.parts(i2), c0.P[i2], c1.parts(i3), c1.P[i3], axes.columns()));
        }
      }
      for_each_target([&, a_0 = a_0, b_0 = b_0](const char* target) {
        std::size_t at = 0;
        for (const std::uint32_t i2 : rows) {
          for (const std::uint32_t i3 : rows) {
            const block_point got = block_minimum(c0.parts(i2), c0.P[i2], c1.parts(i3), c1.P[i3], axes.columns());
            const block_point& e = expected[at++];
            if (same_bits(e.s, got.s) && e.index == got.index) continue;
            ADD_FAILURE() << target << ", " << describe(c) << ", " << unit_name(a_0, b_0) << ", block (beta_0 index "
                          << i2 << ", beta_1 index " << i3 << "): expected " << show(e) << ", got " << show(got);
            return;
          }
        }
      });
    }
  }
}

// Ties spread over lanes: gamma cycles with period p through values whose s falls with gamma, so
// the smallest s recurs at every lane position and the first index must win; the padding past
// `count` holds gamma = 1, whose s is smaller than any counted one, and must not be read.
TEST(block_minimum_kernel, takes_the_first_of_equal_minima_and_ignores_the_padding) {
  // Component 0 with a^2 beta = 1 only: T_0 = 1 + gamma, so s falls as gamma rises; component 1 adds nothing.
  const mixing_parts rising{1.0, 0.0, 0.0}, none{0.0, 0.0, 0.0};
  const double cycle[] = {0.25, 0.5, 0.0, 0.5, 0.125};
  for (const std::size_t count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u}) {
    for (const std::size_t period : {1u, 2u, 3u, 4u, 5u}) {
      std::vector<double> columns[6];
      for (std::vector<double>& column : columns) column.resize(count + 16);
      for (std::size_t i = 0; i < count + 16; ++i) {
        const fraction_terms g = fraction_terms_of(i < count ? cycle[i % period] : 1.0);
        const fraction_terms g1 = fraction_terms_of(1.0 - g.value);
        columns[0][i] = g.value, columns[1][i] = g.sqrt_mix, columns[2][i] = g.one_minus;
        columns[3][i] = g1.value, columns[4][i] = g1.sqrt_mix, columns[5][i] = g1.one_minus;
      }
      const gamma_columns gammas{columns[0].data(),
                                 columns[1].data(),
                                 columns[2].data(),
                                 columns[3].data(),
                                 columns[4].data(),
                                 columns[5].data(),
                                 count};
      const block_point expected = block_minimum_scalar(rising, 0.25, none, -0.5, gammas);
      // The scalar reference itself: the first index holding the largest gamma of the cycle.
      std::size_t first = 0;
      for (std::size_t i = 1; i < count; ++i) first = cycle[i % period] > cycle[first % period] ? i : first;
      ASSERT_EQ(expected.index, first) << "count " << count << ", period " << period;
      for_each_target([&](const char* target) {
        const block_point got = block_minimum(rising, 0.25, none, -0.5, gammas);
        EXPECT_TRUE(same_bits(expected.s, got.s) && expected.index == got.index)
            << target << ", count " << count << ", period " << period << ": expected " << show(expected) << ", got "
            << show(got);
      });
    }
  }
}

// ---- surviving_blocks ----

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
    const filter_progress p = surviving_blocks_scalar(grid, row, end, best.data(), slots, out.data());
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

TEST_P(kernels, surviving_blocks_match_the_exact_scalar_decision) {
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
                coarse.use(envelope_of(v.envelope.data(), slots, segments, first, last));
                const block_grid grid = unit.grid(coarse.grid(), window);
                // Room for the columns, then a canary the kernel must leave alone.
                constexpr block_index canary{0xffffffffu, 0xffffffffu};
                std::vector<block_index> out(n + 16, canary);
                std::size_t row = begin;
                for (const filter_call& e : expected) {
                  const auto where = [&] {
                    return std::string(target) + ", " + describe(c) + ", slots " + std::to_string(slots) +
                           ", vp window " + show(vp_lo) + ":" + show(vp_hi) + ", " + v.name + ", " +
                           unit_name(a_0, b_0) + ", rows from " + std::to_string(row) + " to " + std::to_string(end);
                  };
                  const filter_progress got = surviving_blocks(grid, row, end, v.best.data(), slots, out.data());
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

// Columns around the lane counts 4, 8 and 16 (and 2, a single lane pair), and the full grid's 100.
INSTANTIATE_TEST_SUITE_P(points, kernels, testing::Values(2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 100u),
                         [](const testing::TestParamInfo<std::uint32_t>& points) {
                           return std::to_string(points.param);
                         });

// ---- the dispatch itself ----

// Pinning a target must reach the kernels, or every comparison above compares one target with itself.
TEST(dispatch, follows_the_pinned_target) {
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

// ---- envelope_of ----

// Segment of whole x as the envelope defines it: floor((x - first + 0.5) / width) in [0, segments - 1].
std::size_t segment_of(const best_envelope& e, long x) {
  const double at = std::floor((static_cast<double>(x) - e.first + 0.5) / e.width);
  return static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(e.segments - 1)));
}

double line_at(const best_envelope& e, std::size_t segment, long x) {
  return static_cast<double>(e.intercept[segment]) + static_cast<double>(e.slope[segment]) * static_cast<double>(x);
}

// Tables of several shapes: random (not monotone) at two scales, monotone either way, flat with a
// spike, values a few ulps apart, and each with its later slots emptied.
std::vector<std::pair<std::string, std::vector<double>>> envelope_tables(std::size_t slots, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::pair<std::string, std::vector<double>>> tables;
  const auto add = [&](const std::string& name, const auto& value) {
    std::vector<double> t(slots);
    for (std::size_t k = 0; k < slots; ++k) t[k] = value(k);
    tables.emplace_back(name, t);
  };
  const double count = static_cast<double>(slots);
  add("random", [&](std::size_t) { return -0.01 + 0.07 * uniform(random); });
  add("random, large", [&](std::size_t) { return 100.0 * (uniform(random) - 0.5); });
  add("falling", [&](std::size_t k) { return 0.06 - 0.07 * static_cast<double>(k) / count; });
  add("rising", [&](std::size_t k) { return -0.01 + 0.07 * static_cast<double>(k) / count; });
  add("flat with a spike", [&](std::size_t k) { return k == slots / 2 ? 0.05 : 0.01; });
  add("ulps apart", [&](std::size_t) { return 0.0123456789 + 1e-17 * std::floor(8.0 * uniform(random)); });
  for (std::size_t t = 0, shapes = tables.size(); t < shapes; ++t) {
    for (const std::size_t occupied : {std::size_t{1}, slots / 2}) {
      if (occupied == 0 || occupied == slots) continue;
      std::vector<double> cut = tables[t].second;
      std::fill(cut.begin() + static_cast<std::ptrdiff_t>(occupied), cut.end(), inf);
      tables.emplace_back(tables[t].first + ", empty from slot " + std::to_string(occupied), cut);
    }
  }
  return tables;
}

TEST(best_envelope, lies_above_the_best_of_every_covered_slot) {
  std::uint64_t seed = 7;
  for (const std::size_t slots : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{84}, std::size_t{1000}}) {
    for (const auto& [name, best] : envelope_tables(slots, ++seed)) {
      const long top = static_cast<long>(slots) - 1;
      // The whole table, from slot 0 on, and ranges inside it and reaching past either end.
      for (const auto& [first_x, last_x] : {std::pair{-1L, top}, std::pair{-5L, top / 2}, std::pair{top / 3, top + 7},
                                            std::pair{top / 2, top / 2}}) {
        for (std::size_t segments = 1; segments <= best_envelope::max_segments; ++segments) {
          const std::string where = "slots " + std::to_string(slots) + ", " + name + ", positions " +
                                    std::to_string(first_x) + " to " + std::to_string(last_x) + ", " +
                                    std::to_string(segments) + " segments";
          const best_envelope e = envelope_of(best.data(), slots, segments, first_x, last_x);
          // The cover: from max(first_x, -1) to last_x, cut before the first empty slot.
          const long first = std::max(first_x, -1L);
          long last = std::min(last_x, top);
          for (long x = first; x <= last; ++x) {
            if (!std::isfinite(best[static_cast<std::size_t>(std::max(x, 0L))])) last = x - 1;
          }
          if (last < first) {
            EXPECT_EQ(e.segments, 0u) << where;
            continue;
          }
          ASSERT_EQ(e.first, static_cast<double>(first)) << where;
          ASSERT_EQ(e.last, static_cast<double>(last)) << where;
          ASSERT_GE(e.segments, 1u) << where;
          ASSERT_LE(e.segments, segments) << where;
          for (long x = first; x <= last; ++x) {
            const double b = best[static_cast<std::size_t>(std::max(x, 0L))];
            const std::size_t s = segment_of(e, x);
            const double line = line_at(e, s, x);
            if (line >= b) continue;
            ADD_FAILURE() << where << ": x = " << x << ", segment " << s << ": line " << show(line) << " below best "
                          << show(b);
            return;
          }
        }
      }
    }
  }
}

TEST(best_envelope, covers_nothing_when_its_first_slot_is_empty) {
  for (const std::size_t slots : {std::size_t{1}, std::size_t{5}, std::size_t{84}}) {
    std::vector<double> best(slots, 0.01);
    best[0] = inf;
    const best_envelope e = envelope_of(best.data(), slots, 8, -1, static_cast<long>(slots) - 1);
    EXPECT_EQ(e.segments, 0u) << slots;
  }
}

}  // namespace

}  // namespace vpscan
