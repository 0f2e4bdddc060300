// The literal sweep against a brute force written out plainly, with the fast and parallel engines
// beside it; its outer steps and its stretches merged in sweep order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "sweep/fast_sweep.hpp"
#include "sweep/reference_sweep.hpp"
#include "tests/support/bits.hpp"

namespace vpscan {

namespace {

// Checks four sweep engines against a plain five-deep loop that records, per slot, both the first
// and the last point reaching the smallest s. The engines must hold the first one, and the last
// one serves to prove that ties really occurred. Separate tests check that the observer sees the
// outer steps in order, and that a sweep cut into stretches and merged again equals the whole one.
struct brute_force_result {
  std::vector<std::optional<s_vp_tp>> first;  // per slot: first point with the smallest s
  std::vector<std::optional<s_vp_tp>> last;   // per slot: last point with the smallest s
  std::uint64_t out_of_range = 0;
};

// Reads the count of one axis and uses it for all five, so the settings must be uniform. It needs
// at least two points, since coordinates divide by n - 1, and at least one slot, since slots - 1
// is unsigned.
brute_force_result brute_force(const sweep_settings& settings) {
  brute_force_result result{std::vector<std::optional<s_vp_tp>>(settings.slots),
                            std::vector<std::optional<s_vp_tp>>(settings.slots), 0};
  const std::uint32_t n = settings.axes[axis_a_0].count;
  const double scale = static_cast<double>(settings.slots - 1);
  // i4 runs fastest and i0 slowest; this nesting defines which of two equal points counts as
  // first.
  for (std::uint32_t i0 = 0; i0 < n; ++i0)
    for (std::uint32_t i1 = 0; i1 < n; ++i1)
      for (std::uint32_t i2 = 0; i2 < n; ++i2)
        for (std::uint32_t i3 = 0; i3 < n; ++i3)
          for (std::uint32_t i4 = 0; i4 < n; ++i4) {
            const double d = static_cast<double>(n - 1);
            const s_vp_tp r(i0 / d, i1 / d, i2 / d, i3 / d, i4 / d, settings.crossed);
            // Rounds to the nearest slot: with 10 slots the scale is 9, so vp = 0.5 gives
            // trunc(5.0) = 5. With one slot the scale is 0 and any finite vp lands in slot 0.
            const double whole = std::trunc(r.vp * scale + 0.5);
            // Written as a negated range so that a NaN, which fails both comparisons, is counted
            // as out of range before the cast to an index.
            if (!(whole >= 0.0 && whole < static_cast<double>(settings.slots))) {
              ++result.out_of_range;
              continue;
            }
            const auto k = static_cast<std::size_t>(whole);
            // Strict < keeps the earlier point on a tie, while <= below moves on to the later one:
            // for s = 3, 2, 2 `first` ends at the second point and `last` at the third.
            if (!result.first[k] || r.s < result.first[k]->s) result.first[k] = r;
            if (!result.last[k] || r.s <= result.last[k]->s) result.last[k] = r;
          }
  return result;
}

struct sweep_engine {
  const char* name;
  std::function<sweep_result(const sweep_settings&)> run;
};

// Lets GoogleTest print a failing parameter by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const sweep_engine& engine) { return out << engine.name; }

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
const sweep_engine engines[] = {
    {"reference", [](const sweep_settings& s) { return reference_sweep(s, nullptr); }},
    {"fast", [](const sweep_settings& s) { return fast_sweep(s, nullptr); }},
    {"parallel_1", [](const sweep_settings& s) { return parallel_sweep(s, 1); }},
    {"parallel_3", [](const sweep_settings& s) { return parallel_sweep(s, 3); }},
};

class SweepEngine : public testing::TestWithParam<sweep_engine> {};

TEST_P(SweepEngine, KeepsTheFirstSmallestSPerSlotLikeABruteForce) {
  bool tie_break_decided_somewhere = false;
  for (std::uint32_t points = 3; points <= 7; ++points) {
    for (std::size_t slots : {std::size_t{1}, std::size_t{2}, std::size_t{10}, std::size_t{1000}}) {
      for (bool crossed : {false, true}) {
        const sweep_settings settings = uniform_settings(points, slots, crossed);
        SCOPED_TRACE(testing::Message() << "points " << points << ", slots " << slots << ", crossed " << crossed);
        const brute_force_result expected = brute_force(settings);
        const sweep_result got = GetParam().run(settings);
        // Fatal, because the loop below indexes the table up to `slots`.
        ASSERT_EQ(got.table.size(), slots);
        EXPECT_EQ(got.out_of_range, expected.out_of_range);
        for (std::size_t k = 0; k < slots; ++k) {
          const s_vp_tp* held = got.table.at(k);
          // Also fatal: past this check a held record guarantees that the optional dereferenced
          // below has a value.
          ASSERT_EQ(held != nullptr, expected.first[k].has_value()) << "slot " << k;
          if (!held) continue;
          EXPECT_EQ(bits_of(*held), bits_of(*expected.first[k])) << "slot " << k;
          // Differing bits mean two distinct points tie in this slot, so an engine keeping the
          // last one would fail here.
          if (bits_of(*expected.first[k]) != bits_of(*expected.last[k])) tie_break_decided_somewhere = true;
        }
      }
    }
  }
  // Guards the comparison itself: some slot has several points with the smallest s.
  EXPECT_TRUE(tie_break_decided_somewhere);
}

INSTANTIATE_TEST_SUITE_P(Engines, SweepEngine, testing::ValuesIn(engines),
                         [](const testing::TestParamInfo<sweep_engine>& engine) { return engine.param.name; });

using stepping_sweep = sweep_result (*)(const sweep_settings&, const step_observer&);

class SteppingEngine : public testing::TestWithParam<stepping_sweep> {};

TEST_P(SteppingEngine, ReportsEachOuterStepOnceInOrder) {
  std::vector<std::uint32_t> steps;
  GetParam()(uniform_settings(4, 10), [&](std::uint32_t i0) { steps.push_back(i0); });
  EXPECT_EQ(steps, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// The cast picks the observer overload of reference_sweep, which also has a form taking a range of
// outer steps.
INSTANTIATE_TEST_SUITE_P(Engines, SteppingEngine,
                         testing::Values(static_cast<stepping_sweep>(&reference_sweep), &fast_sweep),
                         [](const testing::TestParamInfo<stepping_sweep>& engine) {
                           // The index follows the order in Values above, so reordering the
                           // engines there would swap their names.
                           return engine.index == 0 ? "reference" : "fast";
                         });

// The stretches 0 to 2, 2 to 3 and 3 to 5 cover the five outer steps without gap or overlap, each
// end being the next start. They are merged in ascending order because on equal s the earlier
// stretch's record has to stay.
TEST(ReferenceSweep, StretchesMergedInSweepOrderEqualTheWholeSweep) {
  for (std::size_t slots : {std::size_t{1}, std::size_t{10}}) {
    const sweep_settings settings = uniform_settings(5, slots, true);
    const sweep_result whole = reference_sweep(settings, nullptr);
    sweep_result merged = reference_sweep(settings, 0, 2, nullptr);
    merge_later(merged, reference_sweep(settings, 2, 3, nullptr));
    merge_later(merged, reference_sweep(settings, 3, 5, nullptr));
    ASSERT_EQ(merged.table.size(), slots);
    for (std::size_t k = 0; k < slots; ++k) {
      ASSERT_EQ(merged.table.at(k) != nullptr, whole.table.at(k) != nullptr);
      if (whole.table.at(k)) {
        EXPECT_EQ(bits_of(*merged.table.at(k)), bits_of(*whole.table.at(k))) << k;
      }
    }
    // Holds only if merging adds up the stretches' counts, as each stretch sees just its own
    // points.
    EXPECT_EQ(merged.out_of_range, whole.out_of_range);
  }
}

}  // namespace

}  // namespace vpscan
