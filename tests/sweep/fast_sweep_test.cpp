// The fast engines against the literal one: the same winner in every slot, the same bits.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "sweep/fast_sweep.hpp"
#include "sweep/reference_sweep.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/show.hpp"
#include "tests/support/sweep_cases.hpp"

namespace vpscan {

namespace {

// A uniform grid with the same number of points on each of its five axes, so 12 points make 12^5 =
// 248,832 grid points, and the number of slots in its table. It is the parameter of the FastSweep
// suite, and the accurate-moment test lists its own cases with it.
struct engine_case {
  std::uint32_t points;
  std::size_t slots;
};

// Set by the sanitizer test preset, where the literal sweep runs some ten times slower.
bool sanitized_build() { return std::getenv("VPSCAN_SANITIZED") != nullptr; }

// The parameterized tests are registered as Grids/FastSweep, after the instantiation at the end.
// The plain tests can therefore use the suite name FastSweep without mixing two fixture classes in
// one suite.
class FastSweep : public testing::TestWithParam<engine_case> {};

// For each pairing the literal sweep runs once, and its result is the expectation for one serial
// run and five parallel runs. A table size mismatch ends only that comparison, because the ASSERT
// returns from expect_same_tables and not from the test, so the remaining engines are still
// checked.
TEST_P(FastSweep, MatchesTheLiteralSweepInEverySlot) {
  // This skips just the two cases with 30 points, which have 30^5 = 24,300,000 grid points against
  // 1,419,857 for 17.
  if (sanitized_build() && GetParam().points > 17) GTEST_SKIP() << "literal sweep too slow under sanitizers";
  for (const bool crossed : {false, true}) {
    const sweep_settings settings = uniform_settings(GetParam().points, GetParam().slots, crossed);
    const std::string what = "points " + std::to_string(GetParam().points) + ", slots " +
                             std::to_string(settings.slots) + (crossed ? ", crossed" : ", direct");
    // Declared inside the loop so that each pairing starts with empty lists; otherwise the steps
    // of the direct run would be counted again in the crossed one.
    std::vector<std::uint32_t> reference_steps, fast_steps;
    const sweep_result expected = reference_sweep(settings, [&](std::uint32_t i0) { reference_steps.push_back(i0); });
    expect_same_tables(expected, fast_sweep(settings, [&](std::uint32_t i0) { fast_steps.push_back(i0); }),
                       what + ", fast");
    // The vectors are compared element by element, so the serial engine must report the same i0
    // values in the same order and equally often. The parallel runs are given no callback and are
    // held to the tables alone.
    EXPECT_EQ(reference_steps, fast_steps) << what;
    // Thread counts that split the units evenly and counts that do not, each starting from the
    // seeded tables.
    for (const unsigned threads : {1u, 2u, 3u, 5u, 7u}) {
      expect_same_tables(expected, parallel_sweep(settings, threads),
                         what + ", parallel on " + std::to_string(threads) + " threads");
    }
  }
}

// With accurate moments the fast engine must still reproduce the literal sweep of accurate records.
TEST(FastSweep, MatchesTheLiteralSweepWithAccurateMoments) {
  // A smaller set than the parameterized one, at most 17 points an axis, so it needs no skip under
  // sanitizers.
  for (const engine_case c : {engine_case{3, 10}, engine_case{12, 1000}, engine_case{17, 97}}) {
    for (const bool crossed : {false, true}) {
      const sweep_settings settings = uniform_settings(c.points, c.slots, crossed, moment_mode::accurate);
      const std::string what = "accurate, points " + std::to_string(c.points) + ", slots " + std::to_string(c.slots) +
                               (crossed ? ", crossed" : ", direct");
      // No step callback is passed in this test; the other two tests compare the steps.
      const sweep_result expected = reference_sweep(settings, nullptr);
      expect_same_tables(expected, fast_sweep(settings, nullptr), what + ", fast");
      for (const unsigned threads : {3u, 7u}) {
        expect_same_tables(expected, parallel_sweep(settings, threads),
                           what + ", parallel on " + std::to_string(threads) + " threads");
      }
    }
  }
}

// Zoomed grids: axis ranges, fixed axes, uneven counts and vp windows, against the literal sweep of
// the same settings, both pairings and both moments.
const grid_case zoom_cases[] = {
    {"a middle box", {{{0.2, 0.6, 7}, {0.2, 0.6, 7}, {0.2, 0.6, 7}, {0.2, 0.6, 7}, {0.2, 0.6, 7}}}, 50, 0.0, 0.0834},
    {"the frontier's end: small coefficients, beta_1 near 1",
     {{{0.0, 0.1, 9}, {0.0, 0.1, 9}, {0.0, 1.0, 6}, {0.9, 1.0, 8}, {0.0, 1.0, 11}}},
     200,
     0.07,
     0.0834},
    {"fixed a_0 and gamma_0",
     {{{0.3, 0.3, 1}, {0.0, 1.0, 10}, {0.0, 1.0, 10}, {0.0, 1.0, 10}, {0.25, 0.25, 1}}},
     1000,
     0.0,
     1.0},
    {"uneven counts on the unit box",
     {{{0.0, 1.0, 2}, {0.0, 1.0, 13}, {0.0, 1.0, 5}, {0.0, 1.0, 9}, {0.0, 1.0, 17}}},
     97,
     0.0,
     1.0},
    {"one block: every axis fixed but gamma_0",
     {{{0.4, 0.4, 1}, {0.7, 0.7, 1}, {0.5, 0.5, 1}, {0.2, 0.2, 1}, {0.0, 1.0, 40}}},
     10,
     0.0,
     0.1},
    {"a narrow gamma_0 range and points outside the window",
     {{{0.0, 1.0, 6}, {0.0, 1.0, 6}, {0.0, 1.0, 6}, {0.0, 1.0, 6}, {0.4, 0.45, 20}}},
     500,
     0.02,
     0.06},
    {"ends of the box fixed",
     {{{0.0, 0.0, 1}, {1.0, 1.0, 1}, {0.0, 1.0, 12}, {1.0, 1.0, 1}, {0.0, 0.0, 1}}},
     30,
     0.0,
     1.0},
    {"a window far narrower than a slot of the default table",
     {{{0.0, 0.2, 8}, {0.0, 0.2, 8}, {0.0, 1.0, 8}, {0.5, 1.0, 8}, {0.0, 1.0, 8}}},
     1000,
     0.0833,
     0.08334},
    {"a window below zero, one slot",
     {{{0.0, 1.0, 5}, {0.0, 1.0, 5}, {0.0, 1.0, 5}, {0.0, 1.0, 5}, {0.0, 1.0, 5}}},
     1,
     -0.01,
     0.05},
    {"a window below zero",
     {{{0.0, 1.0, 6}, {0.0, 1.0, 7}, {0.0, 1.0, 5}, {0.0, 1.0, 6}, {0.0, 1.0, 9}}},
     300,
     -0.01,
     0.05},
    {"a table of many slots, most winners alone in their chunk of 64",
     {{{0.0, 1.0, 8}, {0.0, 1.0, 8}, {0.0, 1.0, 8}, {0.0, 1.0, 8}, {0.0, 1.0, 8}}},
     300000,
     0.0,
     0.09},
    {"repeated values: lo == hi with several points",
     {{{0.5, 0.5, 3}, {0.0, 1.0, 5}, {0.3, 0.3, 2}, {0.0, 1.0, 5}, {0.0, 1.0, 9}}},
     100,
     0.0,
     0.0834},
};

// Runs each zoom case in both pairings and both moments. The grid, slots and vp window come from
// the case, and expect_same_tables compares the out-of-range counts as well as the slots, so an
// engine that drops or double-counts points outside a window fails even if its winners are right.
TEST(FastSweep, MatchesTheLiteralSweepOfZoomedSettings) {
  for (const grid_case& c : zoom_cases) {
    for (const bool crossed : {false, true}) {
      for (const moment_mode moment : {moment_mode::strict, moment_mode::accurate}) {
        const sweep_settings settings = settings_of(c, crossed, moment);
        const std::string what = std::string(c.name) + ", " + pairing_and_moment(crossed, moment);
        std::vector<std::uint32_t> reference_steps, fast_steps;
        const sweep_result expected =
            reference_sweep(settings, [&](std::uint32_t i0) { reference_steps.push_back(i0); });
        // Counts the slots that hold a winner. Two empty slots compare as equal, so a case whose
        // window caught no point would pass without testing any record; requiring at least one
        // winner keeps a newly added case from doing that unnoticed.
        std::size_t stored = 0;
        for (std::size_t k = 0; k < expected.table.size(); ++k) stored += expected.table.at(k) != nullptr;
        EXPECT_GT(stored, 0u) << what;
        expect_same_tables(expected, fast_sweep(settings, [&](std::uint32_t i0) { fast_steps.push_back(i0); }),
                           what + ", fast");
        EXPECT_EQ(reference_steps, fast_steps) << what;
        for (const unsigned threads : {1u, 3u, 7u}) {
          expect_same_tables(expected, parallel_sweep(settings, threads),
                             what + ", parallel on " + std::to_string(threads) + " threads");
        }
      }
    }
  }
}

// The slot counts go from 1, where all points in the window compete for one winner, to far more
// slots than points. With 12 points and 1,000,000 slots, the 248,832 grid points must leave at
// least 751,168 slots empty, so the engines must also agree on which slots have no winner.
INSTANTIATE_TEST_SUITE_P(Grids, FastSweep,
                         testing::Values(engine_case{2, 1}, engine_case{2, 1000}, engine_case{3, 2}, engine_case{3, 10},
                                         engine_case{7, 1}, engine_case{7, 10}, engine_case{7, 1000},
                                         engine_case{12, 2}, engine_case{12, 1000}, engine_case{12, 1000000},
                                         engine_case{17, 97}, engine_case{30, 1000}, engine_case{30, 200000}),
                         [](const testing::TestParamInfo<engine_case>& param_info) {
                           // googletest accepts only letters, digits and underscores in these
                           // names and needs them unique within the suite, so a repeated
                           // engine_case would be rejected. The pair 12 and 1000000 gives
                           // points_12_slots_1000000.
                           return "points_" + std::to_string(param_info.param.points) + "_slots_" +
                                  std::to_string(param_info.param.slots);
                         });

}  // namespace

}  // namespace vpscan
