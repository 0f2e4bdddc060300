// Finished-unit sets: the count of a part's units in a range against the units one by one, and the
// set's operations against a plain list of its units, on the shapes a scan's sets take.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sweep/scan_part.hpp"
#include "sweep/unit_schedule.hpp"
#include "sweep/unit_set.hpp"

namespace vpscan {

namespace {

std::uint64_t counted_one_by_one(std::uint64_t lo, std::uint64_t hi, scan_part part) {
  std::uint64_t n = 0;
  for (std::uint64_t u = lo; u < hi; ++u) n += in_part(u, part) ? 1u : 0u;
  return n;
}

const scan_part parts[] = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {4, 7}, {0, 64}, {63, 64}, {12345, 99991}, {99999, 100000}};

std::string name(scan_part part) { return part_text(part); }

// Ranges near zero, across a word's and a block's edges, and far out (a grid of 10^10 units ends
// at 10^10), each counted in closed form and one by one.
TEST(PartUnits, CountInARangeIsTheCountOneByOne) {
  const std::uint64_t far = 10000000000u;
  const struct {
    std::uint64_t lo, hi;
  } ranges[] = {{0, 0}, {5, 5}, {7, 3}, {0, 1}, {0, 63}, {0, 64}, {0, 65}, {1, 66}, {63, 200}, {0, 5000},
                {4093, 4099}, {1000, 30001}, {far - 20000, far}, {far - 1, far}, {(far >> 1) - 777, (far >> 1) + 9000}};
  for (const scan_part part : parts) {
    for (const auto& r : ranges) {
      EXPECT_EQ(part_units_in(r.lo, r.hi, part), counted_one_by_one(r.lo, r.hi, part))
          << name(part) << " in " << r.lo << " .. " << r.hi;
    }
  }
  // The parts of a split share every range exactly.
  for (const std::uint32_t count : {2u, 3u, 1000u}) {
    std::uint64_t sum = 0;
    for (std::uint32_t k = 0; k < count; ++k) sum += part_units_in(123, far, scan_part{k, count});
    EXPECT_EQ(sum, far - 123) << count << " parts";
  }
}

// A set checked against the list of its units: membership, count, fullness, the next missing unit
// from every unit, and its runs: canonical (rebuilt from them it is the same set).
void expect_holds(const unit_set& set, const std::set<std::uint64_t>& units, const std::string& what) {
  SCOPED_TRACE(what);
  std::uint64_t missing = set.size();
  for (std::uint64_t u = set.size(); u-- > 0;) {
    ASSERT_EQ(set.contains(u), units.count(u) == 1) << "unit " << u;
    if (!units.count(u) && in_part(u, set.part())) missing = u;
    ASSERT_EQ(set.next_missing(u), missing) << "from unit " << u;
  }
  EXPECT_EQ(set.count(), units.size());
  EXPECT_EQ(set.full(), units.size() == part_size(set.size(), set.part()));
  const auto runs = set.runs();
  const auto again = unit_set::of_runs(set.size(), set.part(), {runs.begin(), runs.end()});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, set);
}

// The shapes of a scan's sets: empty, full, a frontier with holes and units beyond it, every other
// unit, units at the edges of words; on whole scans and parts, inserted in increasing, decreasing
// and shuffled order (each gives the same runs), and as the union of two disjoint halves.
TEST(UnitSet, OperationsAgreeWithTheListOfItsUnits) {
  for (const std::uint64_t size : {0u, 1u, 64u, 65u, 130u, 3000u}) {
    for (const scan_part part : parts) {
      std::vector<std::uint64_t> of_part;
      for (std::uint64_t u = 0; u < size; ++u) {
        if (in_part(u, part)) of_part.push_back(u);
      }
      const auto pick = [&](auto keep) {
        std::vector<std::uint64_t> picked;
        for (std::size_t k = 0; k < of_part.size(); ++k) {
          if (keep(k, of_part[k])) picked.push_back(of_part[k]);
        }
        return picked;
      };
      const std::size_t frontier = of_part.size() * 2 / 3;
      const struct {
        const char* shape;
        std::vector<std::uint64_t> units;
      } shapes[] = {
          {"empty", {}},
          {"full", of_part},
          {"frontier with holes and units beyond",
           pick([&](std::size_t k, std::uint64_t) { return k < frontier ? k % 17 != 5 : k % 13 == 0; })},
          {"every other unit", pick([](std::size_t k, std::uint64_t) { return k % 2 == 0; })},
          {"the edges of words", pick([](std::size_t, std::uint64_t u) { return u % 64 == 0 || u % 64 == 63; })},
          {"all but the first and the last",
           pick([&](std::size_t k, std::uint64_t) { return k != 0 && k + 1 != of_part.size(); })},
      };
      for (const auto& s : shapes) {
        const std::string what = std::string(s.shape) + ", part " + name(part) + " of " + std::to_string(size) + " units";
        const std::set<std::uint64_t> units(s.units.begin(), s.units.end());
        unit_set increasing(size, part), decreasing(size, part), shuffled(size, part), low(size, part), high(size, part);
        for (const std::uint64_t u : s.units) EXPECT_TRUE(increasing.insert(u));
        for (auto u = s.units.rbegin(); u != s.units.rend(); ++u) decreasing.insert(*u);
        std::vector<std::uint64_t> order = s.units;
        std::shuffle(order.begin(), order.end(), std::mt19937_64(size + part.index));
        for (const std::uint64_t u : order) shuffled.insert(u);
        for (const std::uint64_t u : order) (u % 3 == 0 ? low : high).insert(u);
        for (const std::uint64_t u : order) EXPECT_FALSE(shuffled.insert(u)) << "a unit in the set already";
        expect_holds(increasing, units, what);
        EXPECT_EQ(decreasing, increasing) << what;
        EXPECT_EQ(shuffled, increasing) << what;
        low.insert_all(high);
        EXPECT_EQ(low, increasing) << what << ": union";
        unit_set twice = increasing;
        twice.insert_all(increasing);
        EXPECT_EQ(twice, increasing) << what << ": union with itself";
      }
      EXPECT_EQ(unit_set::all(size, part).count(), of_part.size());
      expect_holds(unit_set::all(size, part), {of_part.begin(), of_part.end()}, "all, part " + name(part));
    }
  }
}

// A unit past the grid or of another part is not taken in.
TEST(UnitSet, RefusesUnitsItCannotHold) {
  unit_set set(100, scan_part{1, 3});
  std::uint64_t other = 0;
  while (in_part(other, set.part())) ++other;
  EXPECT_FALSE(set.insert(other));
  EXPECT_FALSE(set.insert(100));
  EXPECT_EQ(set.count(), 0u);
  EXPECT_TRUE(set.runs().empty());
}

// Runs that are not a set's canonical runs are refused.
TEST(UnitSet, OnlyCanonicalRunsMakeASet) {
  const scan_part third{1, 3};
  std::vector<std::uint64_t> units;  // the first units of part 2/3
  for (std::uint64_t u = 0; units.size() < 6; ++u) {
    if (in_part(u, third)) units.push_back(u);
  }
  std::uint64_t outside = units[0] + 1;
  while (in_part(outside, third)) ++outside;
  using run = unit_set::run;
  const struct {
    const char* what;
    scan_part part;
    std::vector<run> runs;
    bool ok;
  } cases[] = {
      {"none", {}, {}, true},
      {"two runs apart", {}, {{0, 3}, {5, 9}}, true},
      {"two runs of a part apart", third, {{units[0], units[1] + 1}, {units[3], units[4] + 1}}, true},
      {"empty run", {}, {{4, 4}}, false},
      {"reversed run", {}, {{5, 4}}, false},
      {"past the grid", {}, {{90, 101}}, false},
      {"touching runs", {}, {{0, 3}, {3, 9}}, false},
      {"overlapping runs", {}, {{0, 5}, {3, 9}}, false},
      {"out of order", {}, {{5, 9}, {0, 3}}, false},
      {"runs of a part with no unit of it between", third, {{units[0], units[1] + 1}, {units[2], units[3] + 1}}, false},
      {"starting outside the part", third, {{outside, units[3] + 1}}, false},
      {"ending outside the part", third, {{units[0], outside + 1}}, false},
  };
  for (const auto& c : cases) {
    const auto set = unit_set::of_runs(100, c.part, c.runs);
    EXPECT_EQ(set.has_value(), c.ok) << c.what;
  }
}

// The schedules hand out every unit of the part not finished, in increasing order, jumping over
// long finished runs.
TEST(UnitSet, SchedulesHandOutThePartsMissingUnits) {
  for (const scan_part part : {scan_part{}, scan_part{2, 5}}) {
    unit_set done(50000, part);
    for (std::uint64_t u = 0; u < 50000; ++u) {
      if (in_part(u, part) && (u < 40000 ? u % 997 != 3 : u % 5 == 0)) done.insert(u);
    }
    std::vector<std::uint64_t> expected;
    for (std::uint64_t u = 0; u < 50000; ++u) {
      if (in_part(u, part) && !done.contains(u)) expected.push_back(u);
    }
    pending_units pending(done);
    unit_dispenser dispenser(done);
    std::vector<std::uint64_t> from_pending, from_dispenser;
    while (const auto u = pending.next()) from_pending.push_back(*u);
    for (auto chunk = dispenser.take_share(2); !chunk.empty(); chunk = dispenser.take_share(2)) {
      from_dispenser.insert(from_dispenser.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(from_pending, expected) << name(part);
    EXPECT_EQ(from_dispenser, expected) << name(part);
  }
}

}  // namespace

}  // namespace vpscan
