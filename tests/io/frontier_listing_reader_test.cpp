// The frontier listing's readers: every format the frontier writes read back bit for bit (certified,
// open and empty slots, a point's -0 and the settings of JSON), told apart from scan listings, and
// every row the frontier does not write refused with its line and the reason.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "frontier/frontier_search.hpp"
#include "io/frontier_listing.hpp"
#include "io/frontier_listing_reader.hpp"
#include "io/listing_reader.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/listing_samples.hpp"
#include "tests/support/scratch_folder.hpp"

namespace vpscan {

namespace {

// Three slots as a search leaves them: certified with its point, open without one, empty.
frontier_result sample_result() {
  frontier_result result;
  frontier_slot certified;
  certified.slot = 0;
  // These ends carry 17 significant digits, which is what it takes for a double to survive being
  // printed and parsed again. Any rounding on the way out or in shows up in the bit comparison of
  // the first test.
  certified.vp_range = {-0.0015015015015015026, 0.00050050050050050093};
  certified.status = slot_status::certified;
  certified.lower = 0.054924964821282597;
  certified.boxes = 54859;
  // As doubles, 0.1 + 0.2 is 0.30000000000000004 and not 0.3, so a listing printed with fewer
  // digits would read back as a different point. The 1e-300 does the same for a three-digit
  // exponent.
  s_vp_tp point(0.99943330384775408, 0, 0.1 + 0.2, 1e-300, 0.5, false, moment_mode::accurate);
  point.s = 0.05492496581632561;
  point.vp = 0.00050050049849853506;
  // With == a -0.0 equals 0.0, so a lost sign is noticed only because the values are compared by
  // their bits.
  point.b[0] = -0.0;
  certified.point = point;
  frontier_slot open;
  open.slot = 7;
  open.vp_range = {0.0065, 0.0075};
  open.status = slot_status::open;
  // L may be negative. The refusal cases below look for this value in the listing as "-0.0015".
  open.lower = -1.5e-3;
  open.boxes = 4000000;
  frontier_slot empty;
  empty.slot = 999;
  // The upper end is the double just above 1, so the window must come back as it was and not be
  // clamped to 1.
  empty.vp_range = {0.998, 1.0000000000000002};
  empty.status = slot_status::empty;
  // Infinity belongs to the empty status: the reader refuses an empty slot with a finite L, and a
  // certified or open one with an infinite L.
  empty.lower = std::numeric_limits<double>::infinity();
  empty.boxes = 1;
  result.slots = {certified, open, empty};
  result.boxes = 54859 + 4000000 + 1;
  return result;
}

std::string written(listing_format format, const frontier_result& result) {
  std::ostringstream out;
  frontier_settings settings;
  settings.vp_low = 0, settings.vp_high = 0.0834;
  // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in a
  // function that returns a string.
  EXPECT_EQ(write_frontier_listing(out, format, settings, result), "");
  return out.str();
}

TEST(FrontierListingReader, ReadsEveryFormatTheFrontierWritesBitForBit) {
  const frontier_result result = sample_result();
  for (const listing_format format : {listing_format::tsv, listing_format::csv, listing_format::json}) {
    const std::string text = written(format, result);
    SCOPED_TRACE(text);
    // The probe gets a source of its own, while the parser below starts again from the whole text.
    listing_source probe(text);
    EXPECT_TRUE(is_frontier_listing(probe));
    checked<frontier_read> read = parse_frontier_listing(text, "band");
    ASSERT_TRUE(read.ok()) << read.error();
    // A fatal check, since the loop indexes the rows read by the positions of the slots written.
    ASSERT_EQ(read->rows.size(), result.slots.size());
    for (std::size_t i = 0; i < result.slots.size(); ++i) {
      const frontier_slot& want = result.slots[i];
      const frontier_row& got = read->rows[i];
      EXPECT_EQ(got.slot, want.slot);
      EXPECT_EQ(got.status, want.status);
      EXPECT_PRED_FORMAT2(same_bits, got.vp_low, want.vp_range.lo);
      EXPECT_PRED_FORMAT2(same_bits, got.vp_high, want.vp_range.hi);
      EXPECT_PRED_FORMAT2(same_bits, got.lower, want.lower);
      EXPECT_EQ(got.boxes, want.boxes);
      // Fatal as well: the value checks below dereference the point that was read, which is there
      // only if both sides agree. Slots without a point stop at the `continue`.
      ASSERT_EQ(got.point.has_value(), want.point.has_value());
      if (!want.point) continue;
      const auto values = listing_values(*want.point);
      for (std::size_t c = 0; c < listing_value_count; ++c)
        EXPECT_PRED_FORMAT2(same_bits, got.point->values[c], values[c]);
      EXPECT_EQ(got.point->slot, want.slot);
    }
    // Only JSON has room for the settings. The slot count and the vp window come back from it as
    // text, while tsv and csv must leave both fields unset instead of filling in defaults.
    if (format == listing_format::json) {
      EXPECT_EQ(read->slots, 1000u);
      EXPECT_EQ(read->scan,
                (std::vector<std::string>{"1000 slots", "vp window 0:0.0834", "direct pairing", "accurate moments"}));
    } else {
      EXPECT_FALSE(read->slots.has_value());
      EXPECT_TRUE(read->scan.empty());
    }
  }
}

TEST(FrontierListingReader, ScanListingsAreNotFrontierListingsAndEitherKindIsRead) {
  // Besides two real scan listings, the probe must answer false, without failing, for a header
  // with no rows, for no text at all and for a JSON object that breaks off after its first brace.
  for (const std::string& text : {small_listing, json_listing({json_row("0", "0", "0.5")}),
                                  std::string(csv_header) + "\n", std::string(""), std::string("{")}) {
    listing_source in(text);
    EXPECT_FALSE(is_frontier_listing(in)) << text;
  }
  // The look ahead takes nothing: the scan reader still reads the listing whole from a file.
  scratch_folder folder;
  write_file(folder.path() / "scan.tsv", small_listing);
  write_file(folder.path() / "band.csv", written(listing_format::csv, sample_result()));
  checked<any_listing> scan = read_any_listing((folder.path() / "scan.tsv").string());
  ASSERT_TRUE(scan.ok()) << scan.error();
  EXPECT_FALSE(scan->frontier.has_value());
  EXPECT_EQ(scan->rows.size(), 4u);
  EXPECT_EQ(scan->curve.title, "scan.tsv");
  checked<any_listing> band = read_any_listing((folder.path() / "band.csv").string());
  ASSERT_TRUE(band.ok()) << band.error();
  ASSERT_TRUE(band->frontier.has_value());
  EXPECT_EQ(band->frontier->rows.size(), 3u);
  // The band has three rows but only the certified one has a point, so the curve gets one point,
  // whose s is that slot's U.
  ASSERT_EQ(band->curve.points.size(), 1u);  // U where a point is listed
  EXPECT_EQ(band->curve.points[0].s, 0.05492496581632561);
  EXPECT_EQ(band->curve.title, "band.csv");
}

// The tsv listing of sample_result with the text `from` of its row `row` (1-based after the header)
// replaced by `to`.
std::string edited(const std::string& text, std::size_t line, const std::string& from, const std::string& to) {
  std::size_t start = 0;
  for (std::size_t i = 1; i < line; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  std::string row = text.substr(start, end - start);
  const std::size_t at = row.find(from);
  // A `from` that is not in the row is reported here, and the replace after it throws
  // std::out_of_range, so a case whose edit no longer applies cannot pass unnoticed.
  EXPECT_NE(at, std::string::npos) << from << " in " << row;
  row.replace(at, from.size(), to);
  return text.substr(0, start) + row + text.substr(end);
}

TEST(FrontierListingReader, RefusesRowsTheFrontierDoesNotWrite) {
  const std::string tsv = written(listing_format::tsv, sample_result());
  const std::string csv = written(listing_format::csv, sample_result());
  const std::string json = written(listing_format::json, sample_result());
  struct refusal {
    std::string text, reason;
  };
  const std::vector<refusal> cases = {
      {edited(tsv, 1, "vp_low", "vp_lo"), "band:1: expected the frontier listing header"},
      {edited(tsv, 2, "certified", "proven"), "band:2: status is not certified, open or empty: 'proven'"},
      {edited(tsv, 2, "\t54859", ""), "band:2: expected 17 tab-separated fields, found 16"},
      {edited(tsv, 2, "0.054924964821282597", "0.064924964821282597"), "band:2: L is above U"},
      {edited(tsv, 2, "9.9504", "9.9503"), "band:2: gap is not U - L"},
      {edited(tsv, 2, "0.99943330384775408", ""), "band:2: the point of U is given in part"},
      {edited(tsv, 2, "0.99943330384775408", "nan"), "band:2: a_0 is not finite"},
      {edited(tsv, 3, "-0.0015", "inf"), "band:3: L is inf exactly for an empty slot"},
      {edited(tsv, 4, "\tinf\t", "\t1\t"), "band:4: L is inf exactly for an empty slot"},
      {edited(tsv, 4, "\t0\t", "\t\t"), "band:4: the gap of an empty slot is not 0"},
      {edited(tsv, 3, "0.0064999999999999997\t0.0074999999999999997", "0.0074999999999999997\t0.0064999999999999997"),
       "band:3: vp_low is not below vp_high"},
      {edited(tsv, 3, "7\t", "0\t"), "band:3: slot 0 repeats the row before"},
      {edited(tsv, 3, "4000000", "-1"), "band:3: boxes is not a whole number: '-1'"},
      {edited(tsv, 3, "open", "certified"), "band:3: a certified slot without its point"},
      {tsv.substr(0, tsv.size() - 1), "band:4: the listing ends inside a row (no newline at its end)"},
      {edited(csv, 2, "certified", "empty"), "band:2: L is inf exactly for an empty slot"},
      {edited(json, 2, "1000", "5"), "is not below the frontier's 5 slots"},
      {edited(json, 5, "\"accurate\"", "\"strict\""), "band:5: \"moment\" is not a value the frontier writes"},
      {edited(json, 2, "\"slots\"", "\"points\""), "band:2: unknown key \"points\""},
      {edited(json, 13, "\"U\": 0.05492496581632561, ", ""), "row has no \"U\""},
      {edited(json, 13, "\"boxes\": 54859", "\"boxes\": 54859, \"boxes\": 1"), "band:13: repeated key \"boxes\""},
      {edited(json, 13, "\"status\": \"certified\"", "\"status\": [1]"), "nested more deeply"},
      {edited(json, 14, "null", "\"x\""), "band:14: U is not a number or null"},
      {json.substr(0, json.size() - 3), "band:"},
  };
  for (const refusal& c : cases) {
    checked<frontier_read> read = parse_frontier_listing(c.text, "band");
    ASSERT_FALSE(read.ok()) << c.text;
    // A search and not an equality: some reasons leave out the line or the end of the message, and
    // the truncated JSON is held only to the "band:" prefix.
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error() << "\nwanted: " << c.reason;
  }
}

}  // namespace

}  // namespace vpscan
