// The array evaluation loop against one record per point, and the [0, 1] check of its inputs.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "model/point_array.hpp"

namespace vpscan {

namespace {

// Each of the four combinations of pairing and moment mode is evaluated as a whole array, then one
// record per point is built from the same inputs and compared field by field.
TEST(PointArray, EveryFieldIsTheRecordsBitForBit) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr std::size_t n = 257;
  std::vector<double> in[5];
  for (std::vector<double>& column : in) {
    for (std::size_t i = 0; i < n; ++i) column.push_back(unit(random));
    // The distribution excludes its upper end, so 1.0 has to be set by hand. Using the same index
    // in every column makes points 3, 4 and 5 all 0, all 1 and all 0.5.
    column[3] = 0.0;  // the edges and an equal pair in every column
    column[4] = 1.0;
    column[5] = 0.5;
  }
  const point_columns columns{in[0].data(), in[1].data(), in[2].data(), in[3].data(), in[4].data()};
  for (const bool crossed : {false, true}) {
    for (const moment_mode mode : {moment_mode::strict, moment_mode::accurate}) {
      // Starting from NaN makes a field that the loop leaves unwritten differ from the record's
      // number.
      std::vector<double> out(n * record_field_count, std::numeric_limits<double>::quiet_NaN());
      evaluate_columns(n, columns, crossed, mode, out.data());
      for (std::size_t i = 0; i < n; ++i) {
        const s_vp_tp r(in[0][i], in[1][i], in[2][i], in[3][i], in[4][i], crossed, mode);
        // This order is the output layout: s comes first and P[1] last within each point's block.
        const double want[record_field_count] = {r.s,       r.vp,      r.a[0],     r.a[1],     r.b[0], r.b[1],
                                                 r.beta[0], r.beta[1], r.gamma[0], r.gamma[1], r.P[0], r.P[1]};
        for (std::size_t k = 0; k < record_field_count; ++k) {
          // Comparing bits also tells +0 from -0, which == on doubles does not.
          ASSERT_EQ(std::bit_cast<std::uint64_t>(out[i * record_field_count + k]),
                    std::bit_cast<std::uint64_t>(want[k]))
              << "point " << i << " field " << k << " crossed " << crossed;
        }
      }
    }
  }
}

// The result is an index, or the length when every value is in range, so 0 stands both for empty
// input and for a bad first value.
TEST(PointArray, FirstOutsideUnitFindsTheFirstBadValue) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double above_one = std::nextafter(1.0, 2.0);
  struct row {
    std::vector<double> x;
    std::size_t want;
  };
  const row rows[] = {
      {{}, 0},
      {{0.0, -0.0, 1.0, 0.5}, 4},
      {{0.0, above_one, nan}, 1},
      {{0.25, nan}, 1},
      {{-inf}, 0},
      {{1.0, 1.0, inf}, 2},
      {{0.5, -std::numeric_limits<double>::denorm_min()}, 1},
  };
  for (const row& r : rows) EXPECT_EQ(first_outside_unit(r.x.data(), r.x.size()), r.want);
}

}  // namespace

}  // namespace vpscan
