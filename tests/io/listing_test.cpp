// The listing: its header, its rows' layout and number formatting (%g with precision 6 in the
// classic locale), and the rows of a swept table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "io/listing.hpp"
#include "sweep/reference_sweep.hpp"
#include "tests/support/listing_text.hpp"
#include "tests/support/records.hpp"
#include "tests/support/text_lines.hpp"

namespace vpscan {

namespace {

// Compares listing text byte for byte, written into string streams. The number tests put one value
// in every printed field of a blank record, or vary only the slot, so a mismatch there points at
// formatting. The row test gives each field its own value, so a swapped pair shows up. The table
// tests go through listing_text and compare with literal rows or, after a sweep, with the occupied
// slots read from the table itself.
struct formatted_number {
  double value;
  const char* text;
};

TEST(NumberFormat, RowWritesEveryDoubleAsShortestGeneralNotation) {
  // The cases sit on both sides of the switch to an exponent: 0.0001 stays plain and 1e-05 does
  // not; 123456 keeps its six digits, while 999999.5 rounds up to seven and so becomes 1e+06.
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
    r.vp = r.s = r.a[0] = r.a[1] = r.b[0] = r.b[1] = r.beta[0] = r.beta[1] = r.gamma[0] = r.gamma[1] = c.value;
    std::ostringstream out;
    write_listing_row(out, 7, r);
    std::string expected = "7";
    // The tab goes before each value, so the expected row has none at its end.
    for (int column = 0; column < 10; ++column) expected += std::string("\t") + c.text;
    EXPECT_EQ(out.str(), expected + "\n");
  }
}

TEST(NumberFormat, SlotIsPlainDecimal) {
  const s_vp_tp r = blank_record();
  // 1234567 has more than six digits: formatted like the other columns it would read 1.23457e+06.
  for (std::size_t k : {std::size_t{0}, std::size_t{83}, std::size_t{999}, std::size_t{1234567}}) {
    std::ostringstream out;
    write_listing_row(out, k, r);
    EXPECT_EQ(out.str().substr(0, out.str().find('\t')), std::to_string(k));
  }
}

TEST(Listing, HeaderUsesBlanks) {
  std::ostringstream out;
  write_listing_header(out);
  EXPECT_EQ(out.str(), "# slot vp s a_0 a_1 b_0 b_1 beta_0 beta_1 gamma_0 gamma_1\n");
}

TEST(Listing, RowHasElevenTabSeparatedColumnsInHeaderOrder) {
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
  // Offered in descending slot order, so the rows below show that the order comes from the slot,
  // not from insertion.
  table.offer(4, record_with_s(0.5));
  table.offer(1, record_with_s(0.75));
  EXPECT_EQ(listing_text(table), std::string(listing_header) +
                                     "\n"
                                     "1\t0.0833333\t0.75\t0\t1\t0\t1\t0\t0\t0\t0\n"
                                     "4\t0.0833333\t0.5\t0\t1\t0\t1\t0\t0\t0\t0\n");
  // A table without any record still gives the header line.
  EXPECT_EQ(listing_text(slot_table(3)), std::string(listing_header) + "\n");
}

TEST(Listing, SweptTableGivesOneWellFormedRowPerOccupiedSlotInOrder) {
  const sweep_result result = reference_sweep(uniform_settings(4, 1000), nullptr);
  std::vector<std::string> expected_slots;
  for (std::size_t k = 0; k < result.table.size(); ++k)
    if (result.table.at(k)) expected_slots.push_back(std::to_string(k));

  const std::vector<std::string> lines = lines_of(listing_text(result.table));
  // One line more than the occupied slots, for the header. The check must stop the test, since the
  // loop indexes expected_slots by line.
  ASSERT_EQ(lines.size(), expected_slots.size() + 1);
  EXPECT_EQ(lines[0], listing_header);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& row = lines[i];
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 10) << row;
    EXPECT_EQ(std::count(row.begin(), row.end(), ' '), 0) << row;
    EXPECT_NE(row.back(), '\t') << row;
    EXPECT_EQ(row.substr(0, row.find('\t')), expected_slots[i - 1]);
  }
}

}  // namespace

}  // namespace vpscan
