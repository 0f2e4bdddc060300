// The listing reader: every format a scan writes read back bit for bit, with the scan's description
// from JSON; every listing no scan writes refused with its line and the reason.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "io/curve.hpp"
#include "io/export_csv.hpp"
#include "io/export_json.hpp"
#include "io/listing.hpp"
#include "io/listing_reader.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/listing_samples.hpp"

namespace vpscan {

namespace {

// parse_listing's reason (empty when it reads the listing), with the curve it read in `out`.
std::string parse_into(std::string_view text, const std::string& name, curve& out) {
  // The two outcomes are folded into one string, so a test can compare the reason directly and ""
  // means the listing was read. On a refusal `out` keeps what it held before.
  checked<curve> parsed = parse_listing(text, name);
  if (parsed.ok()) out = std::move(*parsed);
  return parsed.error();
}

// The same three rows as a scan writes them in each format.
const std::string csv_listing = std::string(csv_header) + "\n" +
                                "0,-1.2e-17,0.5,0,0,1,1,0.5,0.5,0.25,0.25\n"
                                "1,0.001001,0.25,0,0,1,1,0.5,0.5,0.25,0.25\n"
                                "83,0.0834088,3.5e-06,0,0,1,1,0.5,0.5,0.25,0.25\n";

// The last s is spelled 3.5E-6 here and 3.5e-06 in the text listings. Both spellings must give the
// same double, since one table of expected values serves all the formats.
const std::string good_json = json_listing(
    {json_row("0", "-1.2e-17", "0.5"), json_row("1", "0.001001", "0.25"), json_row("83", "0.0834088", "3.5E-6")});

TEST(ListingReader, ReadsEveryFormatAScanWritesBitForBit) {
  const std::string tsv =
      header + row("0", "-1.2e-17", "0.5") + row("1", "0.001001", "0.25") + row("83", "0.0834088", "3.5e-06");
  // All the texts are parsed under the name "f", which has no extension, so the format has to be
  // found from the text itself. The last one puts a newline and spaces before the brace, which
  // must not hide that it is JSON.
  for (const std::string& text : {tsv, csv_listing, good_json, "\n  " + good_json}) {
    SCOPED_TRACE(text);
    curve c;
    ASSERT_EQ(parse_into(text, "f", c), "");
    const std::vector<std::tuple<std::size_t, double, double>> expected = {
        {0, -1.2e-17, 0.5}, {1, 0.001001, 0.25}, {83, 0.0834088, 3.5e-06}};
    // Fatal, because the loop below indexes the points by the expected rows.
    ASSERT_EQ(c.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(c.points[i].slot, std::get<0>(expected[i]));
      EXPECT_TRUE(same_bits(c.points[i].vp, std::get<1>(expected[i]))) << i;
      EXPECT_TRUE(same_bits(c.points[i].s, std::get<2>(expected[i]))) << i;
    }
  }
  // Only JSON describes its scan; the moment is named only when it is not the programs' strict one.
  curve json;
  // The sample's moment is strict, so the description ends with the pairing. The accurate copy
  // below gains a fourth entry.
  ASSERT_EQ(parse_into(good_json, "scan.json", json), "");
  EXPECT_EQ(json.scan, (std::vector<std::string>{"100 points per axis", "1000 slots", "crossed pairing"}));
  curve accurate;
  std::string accurate_text = good_json;
  accurate_text.replace(accurate_text.find("strict"), 6, "accurate");
  ASSERT_EQ(parse_into(accurate_text, "a.json", accurate), "");
  EXPECT_EQ(accurate.scan.back(), "accurate moments");
  // Listings written before the moment was recorded, and a scan without rows, still read.
  std::string old = json_listing({});
  old.erase(old.find("  \"moment\": \"strict\",\n"), 23);
  curve old_curve;
  ASSERT_EQ(parse_into(old, "old.json", old_curve), "");
  EXPECT_TRUE(old_curve.points.empty());
  // Points, slots and pairing remain. A missing moment is accepted and adds no entry, unlike a
  // missing pairing, which the JSON refusals below include.
  EXPECT_EQ(old_curve.scan.size(), 3u);
  // Exact values: the sign of -0, the smallest subnormal, integers as JSON numbers.
  curve exact;
  // Taken as a JSON integer, -0 would turn into plain 0 and lose its sign, so the reader has to
  // keep it a double. The bare 1 must likewise arrive as 1.0, and the subnormal must not be
  // flushed to zero.
  ASSERT_EQ(parse_into(json_listing({json_row("0", "-0", "4.9406564584124654e-324"), json_row("1", "1", "0")}),
                          "e.json", exact),
            "");
  EXPECT_TRUE(same_bits(exact.points[0].vp, -0.0));
  EXPECT_TRUE(same_bits(exact.points[0].s, 4.9406564584124654e-324));
  EXPECT_TRUE(same_bits(exact.points[1].vp, 1.0));
  curve only_header;
  // A header with its newline and no rows is a complete listing with an empty curve. The same
  // header without the newline is refused in the next test.
  EXPECT_EQ(parse_into(header, "f.tsv", only_header), "");
  EXPECT_TRUE(only_header.points.empty());
}

// One text and the whole message expected for it. The error "EMPTY" is a marker that
// expect_refused turns into the message for an empty file, the one message here without a line
// number.
struct refused_listing {
  std::string text;
  std::string error;  // after "NAME:"
};

void expect_refused(const std::vector<refused_listing>& cases, const std::string& name) {
  for (const refused_listing& c : cases) {
    curve out;
    // With the name "f.tsv", an error "2: s is not finite: 'inf'" becomes "f.tsv:2: s is not
    // finite: 'inf'". The comparison is for the full text, so rewording a message in the reader
    // means changing it here too.
    const std::string expected = c.error == "EMPTY" ? name + ": empty file, expected a listing" : name + ":" + c.error;
    EXPECT_EQ(parse_into(c.text, name, out), expected) << c.text;
  }
}

TEST(ListingReader, RefusesTextListingsNoScanWrites) {
  const std::string ok = row("0", "0.1", "0.2");
  const std::string header_error = "1: expected the listing header '" + std::string(listing_header) + "'";
  expect_refused(
      {
          {"", "EMPTY"},
          {ok, header_error},
          {"# slot vp s\n" + ok, header_error},
          {header + ok + "0\t0.1\t0.2\t0\t0\t1\t1\t0.5\t0.5\t0.25\n", "3: expected 11 tab-separated fields, found 10"},
          {header + "0\t0.1\t0.2\t0\t0\t1\t1\t0.5\t0.5\t0.25\t0.25\t\n",
           "2: expected 11 tab-separated fields, found 12"},
          {header + "0 0.1 0.2 0 0 1 1 0.5 0.5 0.25 0.25\n", "2: expected 11 tab-separated fields, found 1"},
          {header + ok + "\n" + ok, "3: expected 11 tab-separated fields, found 1"},
          {header + ok + row("1", "abc", "0.2"), "3: vp is not a number: 'abc'"},
          {header + row("1", "0.1", "1.5x"), "2: s is not a number: '1.5x'"},
          {header + row("1", "0.1", ""), "2: s is not a number: ''"},
          {header + row("1", " 0.1", "0.2"), "2: vp is not a number: ' 0.1'"},
          {header + row("1", "0.1", "1e999"), "2: s is out of the range of a double: '1e999'"},
          {header + "0\t0.1\t0.2\t0\t0\t1\t1\t0.5\t0.5\tx\t0.25\n", "2: gamma_0 is not a number: 'x'"},
          // Slots: whole, below the largest slot count, strictly increasing.
          {header + row("-1", "0.1", "0.2"), "2: slot is not a whole number: '-1'"},
          {header + row("+1", "0.1", "0.2"), "2: slot is not a whole number: '+1'"},
          {header + row("1.5", "0.1", "0.2"), "2: slot is not a whole number: '1.5'"},
          {header + row("1e2", "0.1", "0.2"), "2: slot is not a whole number: '1e2'"},
          {header + row("100000000", "0.1", "0.2"), "2: slot 100000000 is beyond the last a scan has (99999999)"},
          {header + row("5", "0.1", "0.2") + row("5", "0.1", "0.2"), "3: slot 5 repeats the row before"},
          {header + row("5", "0.1", "0.2") + row("4", "0.1", "0.2"), "3: slot 4 follows slot 5: slots must increase"},
          // Every number finite, in every column.
          {header + row("1", "inf", "0.2"), "2: vp is not finite: 'inf'"},
          {header + row("1", "0.1", "nan"), "2: s is not finite: 'nan'"},
          {header + row("1", "0.1", "-nan"), "2: s is not finite: '-nan'"},
          {header + "0\t0.1\t0.2\tinf\t0\t1\t1\t0.5\t0.5\t0.25\t0.25\n", "2: a_0 is not finite: 'inf'"},
          {header + "0\t0.1\t0.2\t0\t0\t1\t1\t0.5\t0.5\t0.25\tNaN\n", "2: gamma_1 is not finite: 'NaN'"},
          // The end of a row is its newline.
          {header + ok + ok.substr(0, ok.size() - 1), "3: the listing ends inside a row (no newline at its end)"},
          {header + ok.substr(0, 10), "2: the listing ends inside a row (no newline at its end)"},
          {std::string(listing_header), "1: the listing ends inside a row (no newline at its end)"},
          // A line longer than any row is refused where it passes the limit.
          {header + std::string(5000, '7') + "\n", "2: line longer than 1024 bytes"},
          {std::string(2000, '\0'), "1: line longer than 1024 bytes"},
      },
      "f.tsv");
  // The separator follows the header: under the comma header a row split by tabs has no comma and
  // counts as one field. The rules for order, finite values and the closing newline are the same
  // as for tsv.
  expect_refused(
      {
          {"slot,vp,s\n", "1: expected the listing header '" + std::string(csv_header) + "'"},
          {std::string(csv_header) + "\n0\t0.1\t0.2\t0\t0\t1\t1\t0.5\t0.5\t0.25\t0.25\n",
           "2: expected 11 comma-separated fields, found 1"},
          {std::string(csv_header) + "\n3,0.1,0.2,0,0,1,1,0.5,0.5,0.25,0.25\n1,0.1,0.2,0,0,1,1,0.5,0.5,0.25,0.25\n",
           "3: slot 1 follows slot 3: slots must increase"},
          {std::string(csv_header) + "\n3,0.1,inf,0,0,1,1,0.5,0.5,0.25,0.25\n", "2: s is not finite: 'inf'"},
          {std::string(csv_header) + "\n3,0.1,0.2,0,0,1,1,0.5,0.5,0.25,0.25",
           "2: the listing ends inside a row (no newline at its end)"},
      },
      "f.csv");
}

TEST(ListingReader, RefusesJsonNoScanWrites) {
  const std::string r0 = json_row("0", "0.1", "0.2");
  const auto with_head = [](const std::string& from, const std::string& to) {
    std::string text = json_listing({json_row("0", "0.1", "0.2")});
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Puts `levels` arrays inside each other as the value of "rows": nested(2) gives {"rows": [[]]}.
  const auto nested = [](int levels) {
    return "{\"rows\": " + std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']') + "}\n";
  };
  // The line is that of the offending text: a vp whose value is moved to the next line is reported
  // on 9, not 8. A missing setting shows only when the object closes; taking out the "points" line
  // moves the brace from 10 to 9, hence "9: no "axes"". Whole numbers must be written as such, so
  // 100.0 and 1e3 are refused despite their values. 1e-400 is an error and is not rounded to 0.
  // Both nested texts fail at the first inner array, which is not an object, before their depth
  // matters.
  expect_refused(
      {
          // Grammar, from the parser.
          {"{\"rows\": [\n" + r0 + ",\n]}", "3: unexpected ']'; expected '[', '{', or a literal"},
          {json_head + "    " + r0, "8: unexpected end of input; expected ']'"},
          {json_listing({r0}) + "x",
           "11: invalid literal; last read: '0.25}<U+000A>  ]<U+000A>}<U+000A>x'; expected end of input"},
          {with_head("\"vp\": 0.1", "\"vp\": 01"), "8: unexpected number literal; expected '}'"},
          {with_head("\"vp\": 0.1", "\"vp\": NaN"), "8: invalid literal; last read: '\"vp\": N'"},
          {with_head("\"vp\": 0.1", "\"vp\": 1e999"), "8: number overflow parsing '1e999'"},
          {with_head("\"vp\": 0.1", "\"vp\": 1e-400"), "8: number out of the range of a double: 1e-400"},
          {with_head("crossed", "cro\xffssed"), "4: invalid string: ill-formed UTF-8 byte; last read: '\"cro\xff'"},
          {with_head("crossed", "cro\nssed"),
           "4: invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n; last read: "
           "'\"cro<U+000A>'"},
          // Keys: each once, only those a scan writes.
          {with_head("\"points\": 100", "\"points\": 100, \"points\": 100"), "2: repeated key \"points\""},
          {with_head("\"vp\": 0.1", "\"vp\": 0.1, \"vp\": 0.1"), "8: repeated key \"vp\""},
          {with_head("\"points\": 100", "\"points\": 100, \"colour\": 1"), "2: unknown key \"colour\""},
          {with_head("\"vp\": 0.1", "\"vp\": 0.1, \"x\": 1"), "8: unknown key \"x\" in a row"},
          // The description: each field present and one a scan writes.
          {with_head("\"points\": 100", "\"points\": 1"), "2: \"points\" is not a whole number from 2 to 100000"},
          {with_head("\"points\": 100", "\"points\": 100.0"), "2: \"points\" is not a whole number from 2 to 100000"},
          {with_head("\"points\": 100", "\"points\": \"100\""), "2: \"points\" is not a whole number from 2 to 100000"},
          {with_head("\"points\": 100", "\"points\": 100001"), "2: \"points\" is not a whole number from 2 to 100000"},
          {with_head("\"slots\": 1000", "\"slots\": 0"), "3: \"slots\" is not a whole number from 1 to 100000000"},
          {with_head("\"slots\": 1000", "\"slots\": 1e3"), "3: \"slots\" is not a whole number from 1 to 100000000"},
          {with_head("\"crossed\"", "\"both\""), "4: \"pairing\" is not one of direct, crossed"},
          {with_head("\"strict\"", "\"exact\""), "5: \"moment\" is not one of strict, accurate"},
          {with_head("\"out_of_range\": 0", "\"out_of_range\": -1"),
           "6: \"out_of_range\" is not a whole number from 0 to 18446744073709551615"},
          {with_head("\"points\": 100,\n", ""), "9: no \"axes\" in the JSON object"},
          {with_head("\"pairing\": \"crossed\",\n", ""), "9: no \"pairing\" in the JSON object"},
          {"{\"points\": 100}\n", "1: no \"rows\" in the JSON object"},
          // Rows: objects of 11 finite numbers, whole slots below "slots", increasing.
          {with_head("\"rows\": [", "\"rows\": {"), "7: \"rows\" is not an array"},
          {"{\"rows\": [\n1]}", "2: a row is not an object"},
          {with_head("\"slot\": 0, ", ""), "8: row has no \"slot\""},
          {with_head(", \"gamma_1\": 0.25", ""), "8: row has no \"gamma_1\""},
          {with_head("\"slot\": 0", "\"slot\": 0.0"), "8: slot is not a whole number"},
          {with_head("\"slot\": 0", "\"slot\": -1"), "8: slot is not a whole number"},
          {with_head("\"slot\": 0", "\"slot\": 1000"), "8: slot 1000 is not below the scan's 1000 slots"},
          {with_head("\"vp\": 0.1", "\"vp\": null"), "8: \"vp\" is not a number but null"},
          {with_head("\"vp\": 0.1", "\"vp\":\n\"0.1\""), "9: \"vp\" is not a number but a string"},
          {with_head("\"vp\": 0.1", "\"vp\": [0.1]"), "8: \"vp\" is not a number"},
          {json_listing({json_row("3", "0.1", "0.2"), json_row("3", "0.1", "0.2")}),
           "9: slot 3 repeats the row before"},
          {json_listing({json_row("3", "0.1", "0.2"), json_row("2", "0.1", "0.2")}),
           "9: slot 2 follows slot 3: slots must increase"},
          // Nesting deeper than a scan writes, wherever it is.
          {nested(100), "1: a row is not an object"},
          {nested(101), "1: a row is not an object"},
          {with_head("\"strict\"", "{\"a\": {\"b\": {}}}"), "5: JSON nested more deeply than a scan writes"},
          // Limits: a line longer than any row a scan writes.
          {"{\"rows\": [], \"pairing\": \"" + std::string(3000, 'x') + "\"}\n", "1: line longer than 1024 bytes"},
      },
      "j.json");
}

TEST(ListingReader, ZoomedJsonKeepsItsWholeDescription) {
  // One zoomed grid and one uniform grid, both exported with an empty slot table, so nothing but
  // the description is under test.
  for (const sweep_settings& settings : {zoomed_settings(), uniform_settings(12, 50, false)}) {
    std::ostringstream json;
    ASSERT_EQ(export_json(json, settings, sweep_result{slot_table(settings.slots), 0}), "");
    curve c;
    ASSERT_EQ(parse_into(json.str(), "zoom.json", c), "");
    // The reader must build from the JSON the same lines that scan_description builds from the
    // settings, so a change to the wording or the order on one side fails here.
    EXPECT_EQ(c.scan, scan_description(settings)) << json.str();
  }
  // "points" (written for a uniform grid) must agree with "axes".
  std::ostringstream uniform;
  ASSERT_EQ(export_json(uniform, uniform_settings(12, 50, false), sweep_result{slot_table(50), 0}), "");
  std::string mismatched = uniform.str();
  // The exported grid has 12 points on its axes. The text replaced is 12 characters long, and the
  // result claims 13 points over axes that still count 12, so the two descriptions contradict each
  // other.
  mismatched.replace(mismatched.find("\"points\": 12"), 12, "\"points\": 13");
  curve refused;
  EXPECT_EQ(parse_into(mismatched, "z.json", refused), "z.json:16: \"points\" does not match \"axes\"");
  // Four of the five axes, with the "axes" object left open. Each case that uses it adds its own
  // last member and the closing braces, so that member is what differs between them.
  const std::string axes_head = R"({"rows": [], "axes": {"a_0": {"lo": 0, "hi": 1, "count": 3}, )"
                                R"("b_0": {"lo": 0, "hi": 1, "count": 3}, "beta_0": {"lo": 0, "hi": 1, "count": 3}, )"
                                R"("beta_1": {"lo": 0, "hi": 1, "count": 3}, )";
  const struct {
    std::string text;
    std::string error;
  } bad[] = {
      {R"({"rows": [], "axes": []})", "z.json:1: \"axes\" is not an object"},
      {axes_head + "\n\"gamma\": {}}}", "z.json:1: \"axes\": unknown key \"gamma\""},
      {axes_head + "\"gamma_0\": 3}}", "z.json:1: axis \"gamma_0\" is missing or not an object"},
      {axes_head + "\"gamma_0\": {\"lo\": 0, \"hi\": 1, \"count\": 3, \"step\": 1}}}",
       "z.json:1: axis \"gamma_0\": unknown key \"step\""},
      {axes_head + "\"gamma_0\":\n {\"lo\": 0.5, \"hi\": 0.25, \"count\": 3}}}",
       "z.json:1: axis \"gamma_0\": expected 0 <= lo <= hi <= 1"},
      {axes_head + "\"gamma_0\": {\"lo\": 0, \"hi\": 1, \"count\": 2.5}}}",
       "z.json:1: axis \"gamma_0\": expected a whole count, 1 exactly when lo == hi"},
      {axes_head + "\"gamma_0\": {\"lo\": 0, \"hi\": 1, \"count\": 1}}}",
       "z.json:1: axis \"gamma_0\": expected a whole count, 1 exactly when lo == hi"},
      {axes_head + "\"gamma_0\": {\"lo\": 0, \"hi\": 1, \"count\": 3}}, \"vp_range\": {\"lo\": 1, \"hi\": 0}}",
       "z.json:1: \"vp_range\": expected numbers lo < hi"},
      {axes_head + "\"gamma_0\": {\"lo\": 0, \"hi\": 1, \"count\": 3}}, \"vp_range\": {\"lo\": -0.5, \"hi\": 0.5}, "
       "\"slots\": 10, \"pairing\": \"direct\", \"out_of_range\": 0}",
       "z.json:1: the scan's settings are refused: vp window: lo -0.5 is not in [0, 1]"},
      {axes_head + "\"gamma_0\": {\"lo\": 0, \"hi\": 1, \"count\": 100001}}}",
       "z.json:1: axis \"gamma_0\": expected a whole count, 1 exactly when lo == hi"},
  };
  // Compared as whole strings, here with the file name already in the expected error, so
  // expect_refused and its prefix are not used.
  for (const auto& c : bad) {
    curve out;
    EXPECT_EQ(parse_into(c.text, "z.json", out), c.error) << c.text;
  }
}

}  // namespace

}  // namespace vpscan
