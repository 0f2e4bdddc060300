// envelope_of: piecewise lines that lie above the best s of every covered slot, for tables of many
// shapes, and cover nothing when the first slot is empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sweep/kernels/best_envelope.hpp"
#include "tests/support/kernel_cases.hpp"

namespace vpscan {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();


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

TEST(BestEnvelope, LiesAboveTheBestOfEveryCoveredSlot) {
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
          const best_envelope e = envelope_of(best_s_array(best), slots, segments, first_x, last_x);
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

TEST(BestEnvelope, CoversNothingWhenItsFirstSlotIsEmpty) {
  for (const std::size_t slots : {std::size_t{1}, std::size_t{5}, std::size_t{84}}) {
    std::vector<double> best(slots, 0.01);
    best[0] = inf;
    const best_envelope e = envelope_of(best_s_array(best), slots, 8, -1, static_cast<long>(slots) - 1);
    EXPECT_EQ(e.segments, 0u) << slots;
  }
}

}  // namespace

}  // namespace vpscan
