// block_minimum against its scalar reference on every SIMD target: the same smallest s and the same
// first index, ties spread over lanes, padding never read.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sweep/kernels/block_minimum.hpp"
#include "sweep/sweep_axes.hpp"
#include "sweep/unit_terms.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/kernel_cases.hpp"

namespace vpscan {

namespace {

using ::vpscan::show;

class BlockMinimum : public testing::TestWithParam<std::uint32_t> {};

// The rows (or columns) whose blocks are checked: all of them on small grids, a spread on large ones.
std::vector<std::uint32_t> checked_indices(std::uint32_t n) {
  std::vector<std::uint32_t> at;
  const std::uint32_t step = n > 40 ? 7 : 1;
  for (std::uint32_t i = 0; i < n; i += step) at.push_back(i);
  if (at.back() != n - 1) at.push_back(n - 1);
  return at;
}

std::string show(const block_point& p) { return "s = " + show(p.s) + " at gamma index " + std::to_string(p.index); }

TEST_P(BlockMinimum, MatchesTheScalarMinimumAndItsIndex) {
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
TEST(BlockMinimum, TakesTheFirstOfEqualMinimaAndIgnoresThePadding) {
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

INSTANTIATE_TEST_SUITE_P(Points, BlockMinimum, testing::ValuesIn(kernel_points), points_name);

}  // namespace

}  // namespace vpscan
