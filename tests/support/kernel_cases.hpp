#pragma once

// The cases the SIMD kernel tests share: every SIMD target compiled in and supported here, the
// units (a_0, b_0) and grids each kernel is run on, and their descriptions for failure messages.
// Inputs come from the sweep's own axes, so every lane count, remainder and padding the sweep meets
// is met.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/s_vp_tp.hpp"
#include "sweep/grid.hpp"
#include "sweep/sweep_axes.hpp"
#include "tests/support/show.hpp"

namespace vpscan {

// Runs body once per SIMD target compiled in and supported by this CPU, with dispatch pinned to it.
inline void for_each_target(const std::function<void(const char*)>& body) {
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  for (const std::int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    body(hwy::TargetName(target));
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Uniform in [0, 1) from a generator whose sequence the standard fixes.
inline double uniform(std::mt19937_64& random) { return static_cast<double>(random() >> 11) * 0x1p-53; }

// The units (a_0, b_0) of a case: the grid's corners, equal coefficients, and near-equal ones,
// whose general moment formula is ill-conditioned and whose moments are large (component 1 is
// nearly diagonal when a_0 and b_0 are small and close).
inline std::vector<std::pair<double, double>> units_of(const sweep_axes& axes) {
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

inline std::string describe(const kernel_case& c) {
  return "points " + std::to_string(c.points) + (c.crossed ? ", crossed" : ", direct") +
         (c.moment == moment_mode::accurate ? ", accurate" : ", strict");
}

inline std::vector<kernel_case> cases_of(std::uint32_t points) {
  std::vector<kernel_case> cases;
  for (const bool crossed : {false, true}) {
    for (const moment_mode mode : {moment_mode::strict, moment_mode::accurate})
      cases.push_back({points, crossed, mode});
  }
  return cases;
}

inline std::string unit_name(double a_0, double b_0) { return "a_0 = " + show(a_0) + ", b_0 = " + show(b_0); }

// Columns around the lane counts 4, 8 and 16 (and 2, a single lane pair), and the full grid's 100.
inline const std::uint32_t kernel_points[] = {2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 100u};

// The name of a case of kernel_points: its number of points.
inline std::string points_name(const testing::TestParamInfo<std::uint32_t>& points) {
  return std::to_string(points.param);
}

}  // namespace vpscan
