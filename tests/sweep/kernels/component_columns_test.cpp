// fill_component_columns against its scalar reference on every SIMD target: the same bits in every
// column, with the moments computed or given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <tuple>
#include <vector>

#include "model/accurate_moment.hpp"
#include "sweep/kernels/component_columns.hpp"
#include "sweep/sweep_axes.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/kernel_cases.hpp"

namespace vpscan {

namespace {

// Runs the column fill and its scalar reference on the same inputs and compares the first n
// entries of eight output columns bit for bit. Each unit of a case yields two components, and each
// component is filled with its moments placed in the buffer beforehand and, for strict cases, also
// with moments the fill computes itself. The scalar result is made once per combination, then
// every target's callback fills its own buffers and compares against it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class ComponentColumns : public testing::TestWithParam<std::uint32_t> {};


struct column_buffers {
  // The order must match the pointers in view(), as a mismatch is reported by column index; index
  // 3 is P, the one column that can hold input.
  static constexpr const char* names[8] = {"a2_beta", "ab2_sqrt_beta", "b2_one_minus", "P",
                                           "C",       "bound",         "cos_term",     "sin_term"};
  std::vector<double> column[8];

  // Every column filled with a NaN the kernels never write, P with the given moments if any.
  column_buffers(std::size_t n, const std::vector<double>& moments) {
    // The 16 entries past n leave room for writes beyond the last value; the comparison stops at
    // n, so they go unchecked.
    for (std::vector<double>& c : column) c.assign(n + 16, -nan);
    std::copy(moments.begin(), moments.end(), column[3].begin());
  }
  component_columns view() {
    return {column[0].data(), column[1].data(), column[2].data(), column[3].data(),
            column[4].data(), column[5].data(), column[6].data(), column[7].data()};
  }
};

TEST_P(ComponentColumns, MatchTheScalarFillBitForBit) {
  for (const kernel_case c : cases_of(GetParam())) {
    const sweep_axes axes(uniform_settings(c.points, 1000, c.crossed, c.moment));
    const std::size_t n = axes.beta_0.count;
    for (const auto& [a_0, b_0] : units_of(axes)) {
      // When crossed, component 1 completes its a from b_0 and its b from a_0, and it alone gets
      // flip = true below.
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
            // The fill receives no moment mode, only `given`, so computing moments is compared for
            // strict cases alone.
            continue;
          }
          column_buffers expected(n, moments);
          fill_component_columns_scalar(a, b, flip, given, axes.beta_0.weights(), expected.view());
          // The init captures copy the structured bindings, which a C++17 lambda cannot capture by
          // name.
          for_each_target([&, a = a, b = b, flip = flip, component = component, a_0 = a_0,
                           b_0 = b_0](const char* target) {
            // Fresh buffers for each target keep one target's output from standing in for the next
            // one's.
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
                // Leaves only this target's callback, so a target reports its first mismatch and
                // no more.
                return;
              }
            }
          });
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Points, ComponentColumns, testing::ValuesIn(kernel_points), points_name);

}  // namespace

}  // namespace vpscan
