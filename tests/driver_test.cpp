// The scan driver in-process: reference lines, number formatting, slot choice, the engines against a
// plain brute force on small grids, the listing's layout and run_program's streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "io/listing.hpp"
#include "programs/program.hpp"
#include "programs/reference_cases.hpp"
#include "sweep/fast_sweep.hpp"
#include "sweep/reference_sweep.hpp"

namespace vpscan {

namespace {

using record_bits = std::array<std::uint64_t, 12>;
// The tests use vp, s and the pairs a, b, beta, gamma and P: 2 + 5 * 2 = 12 values of eight bytes.
// A field added to the record stops the build here until record_bits grows with it, so bits_of
// cannot leave one out.
static_assert(sizeof(s_vp_tp) == sizeof(record_bits));

// Comparing bits is stricter than comparing doubles: it tells 0.0 from -0.0 and lets a NaN match
// an identical NaN. It also covers P, which the listing does not print.
record_bits bits_of(const s_vp_tp& r) { return std::bit_cast<record_bits>(r); }

// getline drops the newline and gives no extra empty line for a final one, so the result is the
// same whether or not the text ends in a newline. Tests that care about the last newline must look
// at the text itself.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string reference_text(reference_list list) {
  std::ostringstream out;
  write_reference_lines(out, list);
  return out.str();
}

// One line per step of the outermost axis: a run with 3 points per axis is expected to print three
// of them.
std::string progress_text(std::uint32_t steps) {
  std::string text;
  for (std::uint32_t i = 0; i < steps; ++i) text += "RIV1\n";
  return text;
}

// EXPECT_EQ is needed here because the ASSERT forms return without a value and do not compile in a
// function that returns a string.
std::string listing_text(const slot_table& table) {
  std::ostringstream out;
  EXPECT_EQ(write_listing(out, table), 0);
  return out.str();
}

// A record whose fields are then set by hand, for the listing's layout and number formatting.
s_vp_tp blank_record() { return s_vp_tp(0, 0, 0, 0, 0, false); }

// Only s is replaced. The other columns keep what the constructor computed for the all-zero point,
// which is why rows built from these records show vp as 0.0833333 whatever slot they are put in.
std::unique_ptr<s_vp_tp> record_with_s(double s) {
  auto r = std::make_unique<s_vp_tp>(blank_record());
  r->s = s;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Reference lines

TEST(ReferenceLines, EachListPrintsItsExactLines) {
  const std::vector<std::string> list_a = {
      "s=0, vp=0.0833333",        "s=0, vp=0.0833333",        "s=0.0833333, vp=0", "s=0.0833333, vp=0",
      "s=0, vp=0.0833333",        "s=0, vp=0.0833333",        "s=0.0833333, vp=0", "s=0.0833333, vp=0",
      "s=0.333333, vp=0.0833333", "s=0.333333, vp=0.0833333",
  };
  std::vector<std::string> list_b = list_a;
  // Index 9 is case 10. The pairing alone moves its s from 0.333333 to 0, while vp stays the same.
  list_b[9] = "s=0, vp=0.0833333";  // case 10 with direct pairing
  // The two added lines are one point under both pairings, crossed first: s differs and vp does
  // not.
  list_b.push_back("s=0.00838486, vp=0.0803425");
  list_b.push_back("s=0.152385, vp=0.0803425");

  EXPECT_EQ(lines_of(reference_text(reference_list::a)), list_a);
  EXPECT_EQ(lines_of(reference_text(reference_list::b)), list_b);
  // Every line ends with its newline; nothing else is written.
  for (reference_list list : {reference_list::a, reference_list::b}) {
    const std::string text = reference_text(list);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
  }
}

// The five coordinates are compared by bits, so two cases that print alike but differ in a last
// digit count as different.
bool same_case(const reference_case& x, const reference_case& y) {
  return std::bit_cast<std::uint64_t>(x.a_0) == std::bit_cast<std::uint64_t>(y.a_0) &&
         std::bit_cast<std::uint64_t>(x.b_0) == std::bit_cast<std::uint64_t>(y.b_0) &&
         std::bit_cast<std::uint64_t>(x.beta_0) == std::bit_cast<std::uint64_t>(y.beta_0) &&
         std::bit_cast<std::uint64_t>(x.beta_1) == std::bit_cast<std::uint64_t>(y.beta_1) &&
         std::bit_cast<std::uint64_t>(x.gamma_0) == std::bit_cast<std::uint64_t>(y.gamma_0) && x.crossed == y.crossed;
}

// Case 8 prints the same text in both lists, so only the data shows that list B builds it directly.
TEST(ReferenceLines, ListsRepeatCasesAndDifferOnlyInCases8And10) {
  const auto a = reference_cases(reference_list::a);
  const auto b = reference_cases(reference_list::b);
  ASSERT_EQ(a.size(), 10u);
  ASSERT_EQ(b.size(), 12u);
  for (const auto& list : {a, b}) {
    EXPECT_TRUE(same_case(list[5], list[4]));  // case 6 == case 5
    EXPECT_TRUE(same_case(list[6], list[2]));  // case 7 == case 3
  }
  EXPECT_TRUE(same_case(a[7], a[6]));
  EXPECT_TRUE(same_case(a[9], a[8]));
  for (std::size_t i = 0; i < a.size(); ++i) {
    // List B must repeat list A's coordinates exactly. Only the pairing flag is overridden, at
    // indices 7 and 9, which are cases 8 and 10.
    reference_case expected = a[i];
    if (i == 7 || i == 9) expected.crossed = false;
    EXPECT_TRUE(same_case(b[i], expected)) << "case " << i + 1;
  }
  // Checked by bits because a coordinate that merely prints the same six digits would go unnoticed
  // in the reference lines.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(a[4].a_0), std::bit_cast<std::uint64_t>(0.70710678118655));
  EXPECT_TRUE(same_case(b[10], {0.4, 0.2, 0.6, 0.1, 0.8, true}));
  EXPECT_TRUE(same_case(b[11], {0.4, 0.2, 0.6, 0.1, 0.8, false}));
}

// ---------------------------------------------------------------------------------------------
// Number formatting: %g with precision 6 in the classic locale, through the row writer.

struct formatted_number {
  double value;
  const char* text;
};

// General notation turns to an exponent below 1e-4 or once the rounded value needs more than six
// digits before the point. So 0.0001 and 123456 stay plain, 1e-05 does not, and 999999.5 first
// rounds up to 1000000 and then prints as 1e+06.
TEST(NumberFormat, RowWritesEveryDoubleAsShortestGeneralNotation) {
  const formatted_number cases[] = {
      {1.0 / 12.0, "0.0833333"},
      {1e-05, "1e-05"},
      {0.0001, "0.0001"},
      {123456789.0, "1.23457e+08"},
      {123456.0, "123456"},
      {999999.5, "1e+06"},
      {1.0, "1"},
      {0.5, "0.5"},
      {0.0, "0"},
      {-0.0, "-0"},
      {-1.2345e-17, "-1.2345e-17"},
      {1e-100, "1e-100"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const formatted_number& c : cases) {
    SCOPED_TRACE(c.text);
    s_vp_tp r = blank_record();
    // One value fills all ten columns, so a column formatted differently from the rest shows up in
    // the comparison.
    r.vp = r.s = r.a[0] = r.a[1] = r.b[0] = r.b[1] = r.beta[0] = r.beta[1] = r.gamma[0] = r.gamma[1] = c.value;
    std::ostringstream out;
    write_listing_row(out, 7, r);
    std::string expected = "7";
    for (int column = 0; column < 10; ++column) expected += std::string("\t") + c.text;
    EXPECT_EQ(out.str(), expected + "\n");
  }
}

TEST(NumberFormat, SlotIsPlainDecimal) {
  const s_vp_tp r = blank_record();
  // 1234567 is the telling value: sent through the six-digit number format it would come out as
  // 1.23457e+06.
  for (std::size_t k : {std::size_t{0}, std::size_t{83}, std::size_t{999}, std::size_t{1234567}}) {
    std::ostringstream out;
    write_listing_row(out, k, r);
    EXPECT_EQ(out.str().substr(0, out.str().find('\t')), std::to_string(k));
  }
}

// ---------------------------------------------------------------------------------------------
// Slot index: vp * (slots - 1) + 0.5 in double precision, truncated toward zero.

struct slot_case {
  const char* why;
  double vp;
  std::size_t slots;
  std::optional<std::size_t> slot;
};

TEST(SlotIndex, RoundsHalvesUpAndKeepsResiduesAroundZeroInSlotZero) {
  // This is 0.25 - 2^-55. Doubled and raised by 0.5 it is 1 - 2^-54, halfway between two doubles,
  // and the tie goes to the even one, 1.0, hence slot 1. One step lower gives exactly 1 - 2^-53,
  // which truncates to 0.
  const double below_quarter = std::nextafter(0.25, 0.0);
  const slot_case cases[] = {
      {"exact half goes up: 0.25 * 2 = 0.5", 0.25, 3, 1},
      {"exact half goes up: 0.375 * 4 = 1.5", 0.375, 5, 2},
      {"exact half goes up: (40.5 / 1024) * 1024 = 40.5", 40.5 / 1024.0, 1025, 41},
      {"just below a half, but the + 0.5 rounds to 1.0", below_quarter, 3, 1},
      {"two ulps below a half stays down", std::nextafter(below_quarter, 0.0), 3, 0},
      {"0 to slot 0", 0.0, 1000, 0},
      {"-0 to slot 0", -0.0, 1000, 0},
      {"positive residue to slot 0", 1.4e-17, 1000, 0},
      {"negative residue to slot 0", -1.4e-17, 1000, 0},
      {"negative position above -1 truncates to 0", -0.7, 3, 0},
      {"1/12 on the program's table", 1.0 / 12.0, 1000, 83},
      {"top of the table", 1.0, 3, 2},
      {"single slot takes everything below 1", 0.9, 1, 0},
      {"position -1 is outside", -0.75, 3, std::nullopt},
      {"position = slots is outside", 1.25, 3, std::nullopt},
      {"far above", 1e300, 1000, std::nullopt},
      {"NaN is outside", std::numeric_limits<double>::quiet_NaN(), 1000, std::nullopt},
      {"+inf is outside", std::numeric_limits<double>::infinity(), 1000, std::nullopt},
      {"-inf is outside", -std::numeric_limits<double>::infinity(), 1000, std::nullopt},
  };
  // The edges with three slots: -0.7 * 2 + 0.5 = -0.9 truncates to zero and is kept, -0.75 gives
  // exactly -1 and is outside, and 1.25 gives 3, one past the last slot. For 1/12 in 1000 slots
  // the position is 83.75, hence slot 83.
  for (const slot_case& c : cases) {
    EXPECT_EQ(slot_index(c.vp, c.slots), c.slot) << c.why;
  }
}

TEST(SlotIndex, WindowMapsItsEndsToTheFirstAndLastSlotAndIsTheDefaultRuleOnZeroToOne) {
  // On [0, 1] the window rule is vp * (M - 1) + 0.5, truncated, bit for bit.
  const double probes[] = {0.0,        -0.0, 1.4e-17, -1.4e-17, 0.25, std::nextafter(0.25, 0.0),
                           1.0 / 12.0, 0.5,  1.0,     -0.7,     1.25, std::numeric_limits<double>::quiet_NaN()};
  for (const std::size_t slots : {std::size_t{1}, std::size_t{3}, std::size_t{1000}, std::size_t{1025}}) {
    for (const double vp : probes) {
      // The rule is written out again here as the yardstick. A result of -0.0 passes the >= 0
      // test, and a NaN fails both comparisons and so yields no slot.
      const double whole = std::trunc(vp * static_cast<double>(slots - 1) + 0.5);
      const std::optional<std::size_t> plain = whole >= 0.0 && whole < static_cast<double>(slots)
                                                   ? std::optional{static_cast<std::size_t>(whole)}
                                                   : std::nullopt;
      EXPECT_EQ(slot_index(vp, slot_window_of(slots, 0.0, 1.0)), plain) << vp << " in " << slots;
      EXPECT_EQ(slot_index(vp, slots), plain) << vp << " in " << slots;
    }
  }
  struct window_case {
    const char* why;
    double vp, lo, hi;
    std::size_t slots;
    std::optional<std::size_t> slot;
  };
  const window_case cases[] = {
      {"lo goes to slot 0", 0.02, 0.02, 0.06, 5, 0},
      {"hi goes to the last slot", 0.06, 0.02, 0.06, 5, 4},
      {"the middle of an odd table", 0.04, 0.02, 0.06, 5, 2},
      {"half a slot below lo still rounds into slot 0", 0.0151, 0.02, 0.06, 5, 0},
      {"more than a slot below lo is outside", 0.0, 0.02, 0.06, 5, std::nullopt},
      {"more than half a slot above hi is outside", 0.066, 0.02, 0.06, 5, std::nullopt},
      {"a negative lo", 0.0, -0.5, 0.5, 3, 1},
      {"one slot takes every finite vp", 0.9, 0.02, 0.06, 1, 0},
      {"NaN stays outside", std::numeric_limits<double>::quiet_NaN(), 0.02, 0.06, 5, std::nullopt},
  };
  // Five slots on [0.02, 0.06] lie 0.01 apart. 0.0151 is 0.49 slots below lo, and -0.49 + 0.5 =
  // 0.01 truncates to slot 0; 0.066 sits at 4.6, and 4.6 + 0.5 = 5.1 is past slot 4.
  for (const window_case& c : cases) {
    EXPECT_EQ(slot_index(c.vp, slot_window_of(c.slots, c.lo, c.hi)), c.slot) << c.why;
  }
}

TEST(AxisValue, EndsAreExactValuesNeverDecreaseAndTheUnitAxisIsTheIndexQuotient) {
  for (const std::uint32_t count : {2u, 3u, 7u, 99u, 100u, 1001u}) {
    for (std::uint32_t i = 0; i < count; ++i) {
      // brute_force forms its coordinates with this same quotient and the engine tests compare
      // records by bits, so an axis value off by one last digit would break those comparisons too.
      const double q = static_cast<double>(i) / static_cast<double>(count - 1);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(axis_value({0.0, 1.0, count}, i)), std::bit_cast<std::uint64_t>(q))
          << i << " of " << count;
    }
  }
  const axis_range ranges[] = {{0.2, 0.6, 7},
                               {0.0, 0.1, 1000},
                               {0.1, 0.3, 3},
                               {0.3, 0.3, 4},
                               {1e-9, 1.0, 33},
                               {0.0, 1e-300, 5},
                               {0.123456789, 0.987654321, 12345}};
  // Neighbours may be equal, as in the range 0.3 to 0.3 with four values, so the order is checked
  // with <=. The last value must be hi itself, and rounding on the way must not carry an inner
  // value above it.
  for (const axis_range& r : ranges) {
    EXPECT_EQ(axis_value(r, 0), r.lo);
    EXPECT_EQ(axis_value(r, r.count - 1), r.hi);
    for (std::uint32_t i = 1; i < r.count; ++i) {
      ASSERT_LE(axis_value(r, i - 1), axis_value(r, i)) << r.lo << ":" << r.hi << ":" << r.count << " at " << i;
      ASSERT_LE(axis_value(r, i), r.hi);
    }
  }
  // With one value count - 1 is zero, so the quotient rule cannot apply and lo has to come back
  // unchanged.
  EXPECT_EQ(axis_value({0.25, 0.25, 1}, 0), 0.25);  // a fixed axis
  EXPECT_EQ(grid_size(uniform_settings(100, 1000)), std::uint64_t{10000000000});
  sweep_settings uneven = uniform_settings(1, 10);
  // The other three axes keep one value each, so the size is 3 * 7 = 21. This shows that the
  // counts are multiplied axis by axis and not taken as a fifth power of one of them.
  uneven.axes[axis_b_0].count = 3, uneven.axes[axis_gamma_0].count = 7;
  EXPECT_EQ(grid_size(uneven), 21u);
  // A product too large for 64 bits is reported as the largest value instead of wrapping round to
  // a small and plausible size.
  EXPECT_EQ(grid_size(uniform_settings(100000, 10)), UINT64_MAX);  // 10^25 does not fit
}

// ---------------------------------------------------------------------------------------------
// Slot table

TEST(SlotTable, KeepsTheEarlierRecordOnEqualS) {
  slot_table table(4);
  auto first = record_with_s(0.5);
  // Ownership moves into the table with the offer, so the raw pointer is kept to tell which object
  // the slot holds; equal contents would not show a replacement.
  const s_vp_tp* first_ptr = first.get();
  EXPECT_TRUE(table.offer(2, std::move(first)));
  EXPECT_FALSE(table.offer(2, record_with_s(0.5)));  // tie: the stored one stays
  EXPECT_EQ(table.at(2), first_ptr);
  EXPECT_FALSE(table.offer(2, record_with_s(0.75)));
  EXPECT_EQ(table.at(2), first_ptr);

  auto smaller = record_with_s(0.25);
  const s_vp_tp* smaller_ptr = smaller.get();
  EXPECT_TRUE(table.offer(2, std::move(smaller)));
  EXPECT_EQ(table.at(2), smaller_ptr);

  // +0 and -0 compare equal: still a tie.
  auto zero = record_with_s(0.0);
  const s_vp_tp* zero_ptr = zero.get();
  EXPECT_TRUE(table.offer(0, std::move(zero)));
  EXPECT_FALSE(table.offer(0, record_with_s(-0.0)));
  EXPECT_EQ(table.at(0), zero_ptr);

  EXPECT_EQ(table.at(1), nullptr);
  EXPECT_EQ(table.at(3), nullptr);
  // take hands the record over and leaves the slot empty, as the next line checks.
  EXPECT_EQ(table.take(2).get(), smaller_ptr);
  EXPECT_EQ(table.at(2), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Engines against a brute force written out plainly

struct brute_force_result {
  std::vector<std::optional<s_vp_tp>> first;  // per slot: first point with the smallest s
  std::vector<std::optional<s_vp_tp>> last;   // per slot: last point with the smallest s
  std::uint64_t out_of_range = 0;
};

// Holds for uniform grids on [0, 1] with at least two points: the count is read from the a_0 axis
// alone and each coordinate is i / (n - 1). The nesting fixes the sweep order, a_0 slowest and
// gamma_0 fastest, and with it what "first" means for a tie.
brute_force_result brute_force(const sweep_settings& settings) {
  brute_force_result result{std::vector<std::optional<s_vp_tp>>(settings.slots),
                            std::vector<std::optional<s_vp_tp>>(settings.slots), 0};
  const std::uint32_t n = settings.axes[axis_a_0].count;
  const double scale = static_cast<double>(settings.slots - 1);
  for (std::uint32_t i0 = 0; i0 < n; ++i0)
    for (std::uint32_t i1 = 0; i1 < n; ++i1)
      for (std::uint32_t i2 = 0; i2 < n; ++i2)
        for (std::uint32_t i3 = 0; i3 < n; ++i3)
          for (std::uint32_t i4 = 0; i4 < n; ++i4) {
            const double d = static_cast<double>(n - 1);
            const s_vp_tp r(i0 / d, i1 / d, i2 / d, i3 / d, i4 / d, settings.crossed);
            const double whole = std::trunc(r.vp * scale + 0.5);
            // The test is negated so that a NaN, which fails both comparisons, is counted as out
            // of range. It must come before the cast below, since converting a double that does
            // not fit is undefined.
            if (!(whole >= 0.0 && whole < static_cast<double>(settings.slots))) {
              ++result.out_of_range;
              continue;
            }
            const auto k = static_cast<std::size_t>(whole);
            // The strict comparison keeps the first of equal s values; the <= on the next line
            // lets a later one replace it.
            if (!result.first[k] || r.s < result.first[k]->s) result.first[k] = r;
            if (!result.last[k] || r.s <= result.last[k]->s) result.last[k] = r;
          }
  return result;
}

struct sweep_engine {
  const char* name;
  std::function<sweep_result(const sweep_settings&)> run;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const sweep_engine& engine) { return out << engine.name; }

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores. The thread counts 1 and 3 check that splitting the work does not change which
// record wins.
const sweep_engine engines[] = {
    {"reference", [](const sweep_settings& s) { return reference_sweep(s, nullptr); }},
    {"fast", [](const sweep_settings& s) { return fast_sweep(s, nullptr); }},
    {"parallel_1", [](const sweep_settings& s) { return parallel_sweep(s, 1); }},
    {"parallel_3", [](const sweep_settings& s) { return parallel_sweep(s, 3); }},
};

class SweepEngine : public testing::TestWithParam<sweep_engine> {};

TEST_P(SweepEngine, KeepsTheFirstSmallestSPerSlotLikeABruteForce) {
  bool tie_break_decided_somewhere = false;
  // The grids stay small enough for the five nested loops: 7 points per axis make 16807 records.
  // One slot sets all records in range against each other, while 1000 slots leave many empty, so
  // both crowded and empty slots are compared.
  for (std::uint32_t points = 3; points <= 7; ++points) {
    for (std::size_t slots : {std::size_t{1}, std::size_t{2}, std::size_t{10}, std::size_t{1000}}) {
      for (bool crossed : {false, true}) {
        const sweep_settings settings = uniform_settings(points, slots, crossed);
        SCOPED_TRACE(testing::Message() << "points " << points << ", slots " << slots << ", crossed " << crossed);
        const brute_force_result expected = brute_force(settings);
        const sweep_result got = GetParam().run(settings);
        ASSERT_EQ(got.table.size(), slots);
        EXPECT_EQ(got.out_of_range, expected.out_of_range);
        for (std::size_t k = 0; k < slots; ++k) {
          const s_vp_tp* held = got.table.at(k);
          // Stops the test on a mismatch, because the lines after it read the expected record
          // whenever the slot is held.
          ASSERT_EQ(held != nullptr, expected.first[k].has_value()) << "slot " << k;
          if (!held) continue;
          EXPECT_EQ(bits_of(*held), bits_of(*expected.first[k])) << "slot " << k;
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

INSTANTIATE_TEST_SUITE_P(Engines, SteppingEngine,
                         testing::Values(static_cast<stepping_sweep>(&reference_sweep), &fast_sweep),
                         [](const testing::TestParamInfo<stepping_sweep>& engine) {
                           // The name goes by position and must follow the order of the values
                           // above.
                           return engine.index == 0 ? "reference" : "fast";
                         });

TEST(ReferenceSweep, StretchesMergedInSweepOrderEqualTheWholeSweep) {
  for (std::size_t slots : {std::size_t{1}, std::size_t{10}}) {
    const sweep_settings settings = uniform_settings(5, slots, true);
    const sweep_result whole = reference_sweep(settings, nullptr);
    // The stretches 0 to 2, 2 to 3 and 3 to 5 cover the five outer steps without overlap. They are
    // merged in that order because a tie keeps the earlier record, so a later stretch may replace
    // a slot only with a smaller s.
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
    EXPECT_EQ(merged.out_of_range, whole.out_of_range);
  }
}

// ---------------------------------------------------------------------------------------------
// Listing layout

TEST(Listing, HeaderUsesBlanks) {
  std::ostringstream out;
  write_listing_header(out);
  EXPECT_EQ(out.str(), "# slot vp s a_0 a_1 b_0 b_1 beta_0 beta_1 gamma_0 gamma_1\n");
}

TEST(Listing, RowHasElevenTabSeparatedColumnsInHeaderOrder) {
  // Each column gets its own value, so two swapped columns cannot cancel out.
  s_vp_tp r = blank_record();
  r.vp = 0.125;
  r.s = 0.25;
  r.a[0] = 1;
  r.a[1] = 2;
  r.b[0] = 3;
  r.b[1] = 4;
  r.beta[0] = 5;
  r.beta[1] = 6;
  r.gamma[0] = 7;
  r.gamma[1] = 8;
  r.P[0] = 98;  // moments are not listed
  r.P[1] = 99;
  std::ostringstream out;
  write_listing_row(out, 42, r);
  EXPECT_EQ(out.str(), "42\t0.125\t0.25\t1\t2\t3\t4\t5\t6\t7\t8\n");
}

TEST(Listing, EmptySlotsGiveNoRow) {
  slot_table table(6);
  // Slot 4 is filled before slot 1, yet row 1 comes first: rows follow the slot number and not the
  // order of the offers.
  table.offer(4, record_with_s(0.5));
  table.offer(1, record_with_s(0.75));
  EXPECT_EQ(listing_text(table), std::string(listing_header) +
                                     "\n"
                                     "1\t0.0833333\t0.75\t0\t1\t0\t1\t0\t0\t0\t0\n"
                                     "4\t0.0833333\t0.5\t0\t1\t0\t1\t0\t0\t0\t0\n");
  EXPECT_EQ(listing_text(slot_table(3)), std::string(listing_header) + "\n");
}

TEST(Listing, SweptTableGivesOneWellFormedRowPerOccupiedSlotInOrder) {
  const sweep_result result = reference_sweep(uniform_settings(4, 1000), nullptr);
  std::vector<std::string> expected_slots;
  for (std::size_t k = 0; k < result.table.size(); ++k)
    if (result.table.at(k)) expected_slots.push_back(std::to_string(k));

  const std::vector<std::string> lines = lines_of(listing_text(result.table));
  ASSERT_EQ(lines.size(), expected_slots.size() + 1);
  EXPECT_EQ(lines[0], listing_header);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& row = lines[i];
    // Ten tabs separate eleven columns; together with the check for a trailing tab this rules out
    // an empty last column.
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 10) << row;
    EXPECT_EQ(std::count(row.begin(), row.end(), ' '), 0) << row;
    EXPECT_NE(row.back(), '\t') << row;
    EXPECT_EQ(row.substr(0, row.find('\t')), expected_slots[i - 1]);
  }
}

// ---------------------------------------------------------------------------------------------
// run_program

const program_definition programs[] = {
    {"vpscan", reference_list::a, false},
    {"vpscan_crossed", reference_list::a, true},
    {"vpscan_ext", reference_list::b, false},
};

// The expected text always comes from the reference engine, so run_program is held to its records
// whichever engine it uses.
std::string expected_listing(const program_definition& program, std::uint32_t points, std::size_t slots) {
  return listing_text(reference_sweep(uniform_settings(points, slots, program.crossed), nullptr).table);
}

TEST(RunProgram, WritesReferenceLinesAndProgressOnErrAndTheListingOnOut) {
  for (const program_definition& program : programs) {
    for (std::uint32_t points : {3u, 4u}) {
      SCOPED_TRACE(testing::Message() << program.name << ", points " << points);
      std::ostringstream out, err;
      EXPECT_EQ(run_program(program, points, 1000, out, err), 0);
      EXPECT_EQ(err.str(), reference_text(program.list) + progress_text(points));
      EXPECT_EQ(out.str(), expected_listing(program, points, 1000));
    }
  }
}

// One stream for both shows the order of the phases: no listing line before the last progress line.
TEST(RunProgram, WritesPhasesInOrder) {
  // Both parameters get the same stream, so the text records the order in which the phases wrote.
  std::ostringstream both;
  EXPECT_EQ(run_program(programs[2], 3, 10, both, both), 0);
  EXPECT_EQ(both.str(), reference_text(reference_list::b) + progress_text(3) + expected_listing(programs[2], 3, 10));
}

TEST(RunProgram, LeavesTheStreamsFormatStateAsAFreshStreamHasIt) {
  std::ostringstream out, err;
  ASSERT_EQ(run_program(programs[0], 3, 1000, out, err), 0);
  // An untouched stream supplies the expected state, so a precision, fill or locale left behind by
  // the number formatting is caught.
  const std::ostringstream fresh;
  for (const std::ostringstream* s : {&out, &err}) {
    EXPECT_EQ(s->flags(), fresh.flags());
    EXPECT_EQ(s->precision(), fresh.precision());
    EXPECT_EQ(s->width(), fresh.width());
    EXPECT_EQ(s->fill(), fresh.fill());
    EXPECT_TRUE(s->getloc() == fresh.getloc());
    EXPECT_EQ(s->exceptions(), fresh.exceptions());
    EXPECT_TRUE(s->good());
  }
}

// Accepts `capacity` characters, then fails every write with `error` in errno.
class failing_buffer : public std::streambuf {
 public:
  // No put area is set up, so single characters go through overflow and longer runs through
  // xsputn, which calls overflow for each character. With a capacity of 10 exactly ten characters
  // are kept and the eleventh fails.
  failing_buffer(std::size_t capacity, int error) : capacity_(capacity), error_(error) {}
  const std::string& written() const { return written_; }

 protected:
  int_type overflow(int_type ch) override {
    // An end-of-file argument carries no character to store, so the answer is a value that means
    // success.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    if (written_.size() >= capacity_) {
      errno = error_;
      return traits_type::eof();
    }
    written_.push_back(traits_type::to_char_type(ch));
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n && !traits_type::eq_int_type(overflow(traits_type::to_int_type(s[done])), traits_type::eof()))
      ++done;
    // A count below n is how a stream buffer reports a partial write; the stream then marks itself
    // bad.
    return done;
  }

 private:
  std::string written_;
  std::size_t capacity_;
  int error_;
};

TEST(RunProgram, FailedListingWriteGivesExit1AndOneErrorLine) {
  const program_definition& program = programs[0];
  const std::string listing = expected_listing(program, 3, 1000);
  const std::string header_line = std::string(listing_header) + "\n";
  const std::string before = reference_text(program.list) + progress_text(3);
  struct failure {
    std::size_t capacity;
    int error;
    const char* message;
  };
  const failure failures[] = {
      {0, ENOSPC, "No space left on device"},
      {10, ENOSPC, "No space left on device"},
      {header_line.size(), ENOSPC, "No space left on device"},
      {header_line.size() + 5, ENOSPC, "No space left on device"},
      {listing.size() - 1, ENOSPC, "No space left on device"},
      {header_line.size() + 5, EPIPE, "Broken pipe"},
      {header_line.size() + 5, 0, "Input/output error"},  // a failure that leaves errno unset
  };
  // The capacities put the failure at the first header character, inside the header, at the first
  // row, inside a row and at the very last newline. In each case the output must be the exact
  // prefix that fitted, and the reference and progress lines must already be on err.
  for (const failure& f : failures) {
    SCOPED_TRACE(testing::Message() << "capacity " << f.capacity << ", errno " << f.error);
    failing_buffer buffer(f.capacity, f.error);
    std::ostream out(&buffer);
    std::ostringstream err;
    EXPECT_EQ(run_program(program, 3, 1000, out, err), 1);
    EXPECT_EQ(buffer.written(), listing.substr(0, f.capacity));
    EXPECT_EQ(err.str(), before + "vpscan: write error: " + f.message + "\n");
  }

  // A capacity equal to the listing's length is the boundary: one character less fails above, this
  // one must succeed.
  failing_buffer roomy(listing.size(), ENOSPC);
  std::ostream out(&roomy);
  std::ostringstream err;
  EXPECT_EQ(run_program(program, 3, 1000, out, err), 0);
  EXPECT_EQ(roomy.written(), listing);
  EXPECT_EQ(err.str(), before);
}

}  // namespace

}  // namespace vpscan
