// The plot command end to end: listing parsing, figure composition, and real gnuplot renders
// checked by their bytes (PNG header, SVG as XML, PDF signature), plus every refusal path.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "explorer/child_process.hpp"
#include "explorer/plot_command.hpp"
#include "io/export_csv.hpp"
#include "io/export_json.hpp"
#include "io/listing.hpp"
#include "io/listing_reader.hpp"
#include "tests/gnuplot_available.hpp"

namespace vpscan {

namespace {

// parse_listing's reason (empty when it reads the listing), with the curve it read in `out`.
std::string parse_into(std::string_view text, const std::string& name, curve& out) {
  // On a refusal `out` keeps what the caller put in it. On success only the curve is moved out of
  // `parsed`, so its empty error string can still be returned on the next line.
  checked<curve> parsed = parse_listing(text, name);
  if (parsed.ok()) out = std::move(*parsed);
  return parsed.error();
}

const std::string header = std::string(listing_header) + "\n";

// The three varying columns are taken as text, not numbers, so a test can put in anything: an
// exact spelling such as "-1.2e-17", or a malformed "1.5x". The other eight columns are fixed
// valid values, which makes 11 fields, the count the reader demands.
std::string row(const std::string& slot, const std::string& vp, const std::string& s) {
  return slot + "\t" + vp + "\t" + s + "\t0\t0\t1\t1\t0.5\t0.5\t0.25\t0.25\n";
}

// Slots 0, 1, 2 and then 83: increasing, as the reader requires, but with a gap. The first vp is
// slightly below zero and must still be accepted.
const std::string small_listing = header + row("0", "-1.2e-17", "0.5") + row("1", "0.001001", "0.25") +
                                  row("2", "0.002002", "0.125") + row("83", "0.0834088", "3.5e-06");

// Compares representations, because == would call -0.0 equal to 0.0 and would never match a NaN to
// itself.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A directory of its own for each object, made on construction and removed with its files on
// destruction. It is kept flat: the clean-up unlinks plain files and does not descend into
// subdirectories.
class temp_dir {
 public:
  temp_dir() {
    // TMPDIR may be set but empty; that counts as unset, since otherwise the directory would be
    // made directly under the root.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/plot_test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so `pattern` has to be writable and
    // holds the real path afterwards. On failure the path is empty, which the PlotRender fixture
    // checks before it writes a file.
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~temp_dir() {
    // names() has finished reading and closed the directory before the first unlink, so entries
    // are not removed under an open directory scan. rmdir then needs the directory to be empty.
    for (const std::string& name : names()) ::unlink((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Tests compare this whole set with the files they expect, which also catches a temporary file
  // left behind by a render. An unreadable directory gives an empty set.
  std::set<std::string> names() const {
    std::set<std::string> out;
    if (DIR* dir = ::opendir(path_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        // Copied at once, since the next readdir call may overwrite the entry.
        const std::string name = entry->d_name;
        // Only the two directory links are dropped. Other names with a leading dot stay in the
        // set, so a hidden leftover would be seen too.
        if (name != "." && name != "..") out.insert(name);
      }
      ::closedir(dir);
    }
    return out;
  }

 private:
  std::string path_;
};

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before the function returns and can be read by the code under test right away. An
// existing file is replaced.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, so callers notice it through their checks
// on size or content.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// True for a path of any kind that stat can reach; every stat failure counts as absent.
bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Runs python3 on an SVG: one line "series ID PATHS" per plotted series, then "text CONTENT" per text element.
bool inspect_svg(const std::string& path, std::string& report) {
  // A curve is a `g` element whose id starts with gnuplot_plot_, and its line carries the number
  // of `path` elements inside it. `text` recurses because a label may be split over nested
  // elements. The result goes out as UTF-8 bytes through the buffer, so it does not depend on the
  // locale's encoding.
  static const char* const code = R"(import sys, xml.dom.minidom as m
d = m.parse(sys.argv[1])
def text(n):
    return ''.join(c.data if c.nodeType == c.TEXT_NODE else text(c) for c in n.childNodes)
out = []
for g in d.getElementsByTagName('g'):
    if g.getAttribute('id').startswith('gnuplot_plot_'):
        out.append('series %s %d' % (g.getAttribute('id'), len(g.getElementsByTagName('path'))))
for t in d.getElementsByTagName('text'):
    out.append('text ' + text(t))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";
  // Output may arrive in several pieces, so the callback appends; clearing first keeps an earlier
  // report from showing through.
  report.clear();
  // With -c the code is an argument of its own and `path` becomes sys.argv[1], so no shell reads
  // either of them.
  const child_outcome outcome =
      run_filter({"python3", "-c", code, path}, "", [&](const char* data, std::size_t n) { report.append(data, n); });
  // Malformed XML makes the parser raise, Python then exits with a nonzero status, and the caller
  // sees false. That is how the tests check that a picture is well-formed.
  return outcome.spawn_error == 0 && outcome.exit_status == 0;
}

// Reads four bytes, most significant first, as PNG stores its integers: 00 00 03 84 gives 0x384,
// which is 900. The caller must make sure that at + 4 does not pass the end of `bytes`.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Without the cast a byte of 0x80 or more would be sign-extended where char is signed, and would
  // set all the higher bits.
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// --- listing reader -------------------------------------------------------------------------------

// The same three rows as a scan writes them in each format.
const std::string csv_listing = std::string(csv_header) + "\n" +
                                "0,-1.2e-17,0.5,0,0,1,1,0.5,0.5,0.25,0.25\n"
                                "1,0.001001,0.25,0,0,1,1,0.5,0.5,0.25,0.25\n"
                                "83,0.0834088,3.5e-06,0,0,1,1,0.5,0.5,0.25,0.25\n";

// Values are pasted in unquoted, so a test can pass any JSON token, such as "-0" or "3.5E-6". The
// RefusesJsonNoScanWrites cases search for pieces like "vp": 0.1 in this text, so its spacing must
// stay in step with them.
std::string json_row(const std::string& slot, const std::string& vp, const std::string& s) {
  return R"({"slot": )" + slot + R"(, "vp": )" + vp + R"(, "s": )" + s +
         R"(, "a_0": 0, "a_1": 0, "b_0": 1, "b_1": 1, "beta_0": 0.5, "beta_1": 0.5, "gamma_0": 0.25, "gamma_1": 0.25})";
}

const std::string json_head =
    "{\n  \"points\": 100,\n  \"slots\": 1000,\n  \"pairing\": \"crossed\",\n"
    "  \"moment\": \"strict\",\n  \"out_of_range\": 0,\n  \"rows\": [\n";

// One row per line, with a comma after each but the last. An empty vector gives a valid listing
// with an empty array.
std::string json_listing(const std::vector<std::string>& rows) {
  std::string text = json_head;
  for (std::size_t i = 0; i < rows.size(); ++i) text += "    " + rows[i] + (i + 1 < rows.size() ? ",\n" : "\n");
  return text + "  ]\n}\n";
}

// The last s is spelled 3.5E-6 here and 3.5e-06 in the other two formats; both must give the same
// double.
const std::string good_json = json_listing(
    {json_row("0", "-1.2e-17", "0.5"), json_row("1", "0.001001", "0.25"), json_row("83", "0.0834088", "3.5E-6")});

TEST(ListingReader, ReadsEveryFormatAScanWritesBitForBit) {
  const std::string tsv =
      header + row("0", "-1.2e-17", "0.5") + row("1", "0.001001", "0.25") + row("83", "0.0834088", "3.5e-06");
  // All the texts are parsed under the name "f", so the format has to be recognised from the
  // content. The fourth one shows that JSON is still recognised behind leading white space.
  for (const std::string& text : {tsv, csv_listing, good_json, "\n  " + good_json}) {
    SCOPED_TRACE(text);
    curve c;
    ASSERT_EQ(parse_into(text, "f", c), "");
    // The compiler converts these literals, so matching bits mean that the reader rounds decimal
    // text to the same double.
    const std::vector<std::tuple<std::size_t, double, double>> expected = {
        {0, -1.2e-17, 0.5}, {1, 0.001001, 0.25}, {83, 0.0834088, 3.5e-06}};
    // Fatal on purpose: the loop indexes c.points by the expected count.
    ASSERT_EQ(c.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(c.points[i].slot, std::get<0>(expected[i]));
      EXPECT_TRUE(same_bits(c.points[i].vp, std::get<1>(expected[i]))) << i;
      EXPECT_TRUE(same_bits(c.points[i].s, std::get<2>(expected[i]))) << i;
    }
  }
  // Only JSON describes its scan; the moment is named only when it is not the programs' strict one.
  curve json;
  ASSERT_EQ(parse_into(good_json, "scan.json", json), "");
  // The order of the phrases matters, as figures join them in this order. The strict moment in
  // good_json adds no phrase.
  EXPECT_EQ(json.scan, (std::vector<std::string>{"100 points per axis", "1000 slots", "crossed pairing"}));
  curve accurate;
  std::string accurate_text = good_json;
  accurate_text.replace(accurate_text.find("strict"), 6, "accurate");
  ASSERT_EQ(parse_into(accurate_text, "a.json", accurate), "");
  // The moment's phrase comes last, after the pairing.
  EXPECT_EQ(accurate.scan.back(), "accurate moments");
  // Listings written before the moment was recorded, and a scan without rows, still read.
  std::string old = json_listing({});
  // The 23 characters are the 22 of the moment line, newline included, and one space of the next
  // line's indentation, which JSON ignores.
  old.erase(old.find("  \"moment\": \"strict\",\n"), 23);
  curve old_curve;
  ASSERT_EQ(parse_into(old, "old.json", old_curve), "");
  EXPECT_TRUE(old_curve.points.empty());
  // Points, slots and pairing; an unrecorded moment adds no phrase of its own.
  EXPECT_EQ(old_curve.scan.size(), 3u);
  // Exact values: the sign of -0, the smallest subnormal, integers as JSON numbers.
  curve exact;
  // "-0" and "1" are integers to a JSON parser. Going through an integer type would lose the sign
  // of the first, and the second has to become the double 1.0. The s of the first row is the
  // smallest positive double, which must not be flushed to zero.
  ASSERT_EQ(parse_into(json_listing({json_row("0", "-0", "4.9406564584124654e-324"), json_row("1", "1", "0")}),
                          "e.json", exact),
            "");
  EXPECT_TRUE(same_bits(exact.points[0].vp, -0.0));
  EXPECT_TRUE(same_bits(exact.points[0].s, 4.9406564584124654e-324));
  EXPECT_TRUE(same_bits(exact.points[1].vp, 1.0));
  curve only_header;
  // A header with no rows is a valid, empty curve, while a text of no bytes at all is refused as
  // an empty file.
  EXPECT_EQ(parse_into(header, "f.tsv", only_header), "");
  EXPECT_TRUE(only_header.points.empty());
}

// One bad text and the message it must give.
struct refused_listing {
  std::string text;
  std::string error;  // after "NAME:"
};

// Parses each text under `name` and compares the whole message. For f.tsv, the error "3: slot 5
// repeats the row before" becomes "f.tsv:3: slot 5 repeats the row before".
void expect_refused(const std::vector<refused_listing>& cases, const std::string& name) {
  for (const refused_listing& c : cases) {
    curve out;
    // "EMPTY" is a marker for the one message without a line number, where a space follows the
    // colon after the name.
    const std::string expected = c.error == "EMPTY" ? name + ": empty file, expected a listing" : name + ":" + c.error;
    EXPECT_EQ(parse_into(c.text, name, out), expected) << c.text;
  }
}

TEST(ListingReader, RefusesTextListingsNoScanWrites) {
  const std::string ok = row("0", "0.1", "0.2");
  const std::string header_error = "1: expected the listing header '" + std::string(listing_header) + "'";
  // Some cases pin down which check comes first. 2000 zero bytes are refused for their length, not
  // as a wrong header. A trailing tab counts as a twelfth, empty field, and an empty line as one
  // field. A complete row without its newline is refused as well, because a row cut inside its
  // last number, 0.25 to 0.2, would otherwise read as a valid one.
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
  // The same rules with commas. Under a CSV header a tab-separated row holds no comma and so
  // counts as a single field.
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
    // If `from` no longer occurs, find gives npos and replace throws, so a stale case fails
    // instead of testing the unchanged listing.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The outermost bracket is the rows array and the second one its first row. That row is refused
  // as not an object straight away, so 100 and 101 levels give the same message.
  const auto nested = [](int levels) {
    return "{\"rows\": " + std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']') + "}\n";
  };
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

// --- figure composition ---------------------------------------------------------------------------

TEST(PlotFigure, TitleKeepsSharedScanPhrasesAndLegendsTheRest) {
  // Each curve gets a single point, since only titles and labels are examined here.
  const curve direct{"direct.json", scan_description(100, 1000, "direct"), {{0, 0, 1}}};
  const curve crossed{"crossed.json", scan_description(100, 1000, "crossed"), {{0, 0, 1}}};
  const curve plain{"plain.tsv", {}, {{0, 0, 1}}};

  // With one curve every phrase of its scan is shared by definition, so all of them go into the
  // title and the label stays the bare name.
  plot_figure one = figure_of({direct}, 900, 600, picture_format::svg);
  EXPECT_EQ(one.title, "smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing");
  EXPECT_EQ(one.series.at(0).label, "direct.json");
  EXPECT_EQ(one.x_label, "vp");
  EXPECT_EQ(one.y_label, "smallest s");

  // Only the pairing differs, so it leaves the title and stands in brackets after each name.
  plot_figure both = figure_of({direct, crossed}, 900, 600, picture_format::svg);
  EXPECT_EQ(both.title, "smallest s per vp slot: 100 points per axis, 1000 slots");
  EXPECT_EQ(both.series.at(0).label, "direct.json (direct pairing)");
  EXPECT_EQ(both.series.at(1).label, "crossed.json (crossed pairing)");

  const curve accurate{"accurate.json", scan_description(100, 1000, "direct", "accurate"), {{0, 0, 1}}};
  // Strict is the default and adds no phrase, so naming it must change nothing.
  EXPECT_EQ(scan_description(100, 1000, "direct", "strict"), scan_description(100, 1000, "direct"));
  plot_figure one_accurate = figure_of({accurate}, 900, 600, picture_format::svg);
  EXPECT_EQ(one_accurate.title,
            "smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing, accurate moments");
  // The strict scan carries no moment phrase, yet its label must name one here: beside an accurate
  // curve, a bare "direct.json" would not tell how the two differ.
  plot_figure modes = figure_of({direct, accurate}, 900, 600, picture_format::svg);
  EXPECT_EQ(modes.title, "smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing");
  EXPECT_EQ(modes.series.at(0).label, "direct.json (strict moments)");
  EXPECT_EQ(modes.series.at(1).label, "accurate.json (accurate moments)");
  // When both curves are accurate the phrase is shared again, and the labels go back to plain
  // names.
  plot_figure both_accurate = figure_of({accurate, accurate}, 900, 600, picture_format::svg);
  EXPECT_EQ(both_accurate.series.at(0).label, "accurate.json");

  // A text listing describes no scan, so nothing is shared and the title keeps only its fixed
  // part. The JSON curve then carries its full description in its own label, and the plain one
  // gets no brackets.
  plot_figure mixed = figure_of({plain, direct}, 900, 600, picture_format::svg);
  EXPECT_EQ(mixed.title, "smallest s per vp slot");
  EXPECT_EQ(mixed.series.at(0).label, "plain.tsv");
  EXPECT_EQ(mixed.series.at(1).label, "direct.json (100 points per axis, 1000 slots, direct pairing)");
}

// A scan that differs from the uniform one in each way a description can show: two axes with the
// same narrowed range, one narrowed differently, one pinned to a value, one left whole (beta_0), a
// vp window, crossed pairing and accurate moments.
sweep_settings zoomed_settings() {
  sweep_settings s = uniform_settings(100, 1000, true, moment_mode::accurate);
  s.axes[axis_a_0] = {0.0, 0.1, 200};
  s.axes[axis_b_0] = {0.0, 0.1, 200};
  s.axes[axis_beta_1] = {0.9, 1.0, 100};
  // A pinned axis has lo equal to hi and must have a count of exactly 1; the JSON reader enforces
  // the same rule.
  s.axes[axis_gamma_0] = {0.5, 0.5, 1};
  s.vp_lo = 0.07, s.vp_hi = 0.0834;
  return s;
}

TEST(PlotFigure, ZoomedScansSayWhatWasZoomed) {
  // Narrowed and pinned axes come first, and those with the same range and count share a phrase,
  // as a_0 and b_0 do. Then come the axes left whole, the vp window, the slots, the pairing and
  // the moments.
  EXPECT_EQ(scan_description(zoomed_settings()),
            (std::vector<std::string>{"a_0, b_0 0:0.1 (200 points)", "beta_1 0.9:1 (100 points)", "gamma_0 = 0.5",
                                      "100 points on beta_0", "vp window 0.07:0.0834", "1000 slots", "crossed pairing",
                                      "accurate moments"}));
  // The whole box at one count keeps today's phrases; a window alone adds its phrase.
  EXPECT_EQ(scan_description(uniform_settings(100, 1000)), scan_description(100, 1000, "direct"));
  sweep_settings window = uniform_settings(100, 1000);
  // The axes are still uniform, so "100 points per axis" stays and the window is added right after
  // it.
  window.vp_lo = 0.0, window.vp_hi = 0.0834;
  EXPECT_EQ(scan_description(window),
            (std::vector<std::string>{"100 points per axis", "vp window 0:0.0834", "1000 slots", "direct pairing"}));
  // Full axes of different counts are grouped by count, in axis order.
  sweep_settings uneven = uniform_settings(30, 10);
  // b_0 and gamma_0 drop to 7 points and beta_0 is pinned, which leaves a_0 and beta_1 at 30. The
  // group of 30 comes first because a_0 is the first axis.
  uneven.axes[axis_b_0].count = 7, uneven.axes[axis_gamma_0].count = 7, uneven.axes[axis_beta_0] = {0.2, 0.2, 1};
  EXPECT_EQ(scan_description(uneven),
            (std::vector<std::string>{"beta_0 = 0.2", "30 points on a_0, beta_1", "7 points on b_0, gamma_0",
                                      "10 slots", "direct pairing"}));

  // Two scans of the same box, one zoomed in vp: the title keeps what they share.
  const curve full{"full.json", scan_description(uniform_settings(100, 1000)), {{0, 1}}};
  const curve zoom{"zoom.json", scan_description(window), {{0, 1}}};
  // The window belongs to one curve only, so it goes into that curve's label, and the full scan
  // gets no brackets.
  const plot_figure both = figure_of({full, zoom}, 900, 600, picture_format::svg);
  EXPECT_EQ(both.title, "smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing");
  EXPECT_EQ(both.series.at(0).label, "full.json");
  EXPECT_EQ(both.series.at(1).label, "zoom.json (vp window 0:0.0834)");
}

TEST(ListingReader, ZoomedJsonKeepsItsWholeDescription) {
  // A round trip: settings are exported to JSON, read back, and must give the same phrases as
  // describing them directly. The zoomed scan and the uniform one take different forms in the
  // listing. The table is empty because only the description matters.
  for (const sweep_settings& settings : {zoomed_settings(), uniform_settings(12, 50, false)}) {
    std::ostringstream json;
    ASSERT_EQ(export_json(json, settings, sweep_result{slot_table(settings.slots), 0}), 0);
    curve c;
    ASSERT_EQ(parse_into(json.str(), "zoom.json", c), "");
    EXPECT_EQ(c.scan, scan_description(settings)) << json.str();
  }
  // "points" (written for a uniform grid) must agree with "axes".
  std::ostringstream uniform;
  ASSERT_EQ(export_json(uniform, uniform_settings(12, 50, false), sweep_result{slot_table(50), 0}), 0);
  std::string mismatched = uniform.str();
  // The replaced text and its replacement are both 12 characters long and on one line, so only the
  // value changes and the line numbers stay the same.
  mismatched.replace(mismatched.find("\"points\": 12"), 12, "\"points\": 13");
  curve refused;
  EXPECT_EQ(parse_into(mismatched, "z.json", refused), "z.json:16: \"points\" does not match \"axes\"");
  // Four valid axes with the object left open. Each case below adds the fifth, gamma_0, and closes
  // the braces itself, so the fault is always in the part it adds.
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
  for (const auto& c : bad) {
    curve out;
    EXPECT_EQ(parse_into(c.text, "z.json", out), c.error) << c.text;
  }
}

TEST(PlotFigure, CurveOfTableTakesOccupiedSlotsInOrder) {
  slot_table table(10);
  const s_vp_tp first(0.0, 1.0, 0.0, 0.0, 0.5, false);
  const s_vp_tp second(0.25, 0.75, 0.5, 0.5, 0.5, false);
  // Slot 7 is offered before slot 2, so the order of the curve's points must come from the slots
  // and not from the order of the offers. The table takes ownership of a copy, and the originals
  // stay for comparison.
  table.offer(7, std::make_unique<s_vp_tp>(first));
  table.offer(2, std::make_unique<s_vp_tp>(second));
  const curve c = curve_of_table(table, "scan", scan_description(2, 10, "direct"));
  ASSERT_EQ(c.points.size(), 2u);
  EXPECT_TRUE(same_bits(c.points[0].vp, second.vp) && same_bits(c.points[0].s, second.s));
  EXPECT_TRUE(same_bits(c.points[1].vp, first.vp) && same_bits(c.points[1].s, first.s));
  // The point keeps its slot number in the table, not its position in the curve.
  EXPECT_EQ(c.points[0].slot, 2u);
  EXPECT_EQ(c.points[1].slot, 7u);
  EXPECT_EQ(c.title, "scan");
}

TEST(PlotFigure, PictureSizeParsing) {
  int w = 1, h = 1;
  EXPECT_TRUE(parse_picture_size("1000x700", w, h));
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 700);
  // Besides malformed text this includes well-formed sizes outside the limits of 16 to 10000
  // pixels a side: 10 is too small and 10001 too large. The separator must be a small x, and
  // signs, spaces and exponents are refused.
  for (const char* bad : {"", "1000", "x700", "1000x", "1000x700x3", "-10x700", "+10x700", "10x700", "1000x10001",
                          "1000X700", "1000 x700", "1e3x700"}) {
    // Reset to a known value before each case to show that a refusal leaves both outputs alone,
    // even for "1000x10001", where the width on its own is valid.
    w = h = 1;
    EXPECT_FALSE(parse_picture_size(bad, w, h)) << bad;
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
  }
}

// --- rendering ------------------------------------------------------------------------------------

class PlotRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty path, dir.file("a.tsv") would be "/a.tsv". A fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_FALSE(dir.path().empty());
    write_file(dir.file("a.tsv"), small_listing);
    write_file(dir.file("b.tsv"), header + row("0", "0", "0.75") + row("5", "0.005005", "0.5"));
  }
  // Plots both fixture listings to a file in the temporary directory. Size, titles and program
  // keep the defaults of plot_request unless the test changes them.
  plot_request request(const std::string& output) const {
    plot_request r;
    r.inputs = {dir.file("a.tsv"), dir.file("b.tsv")};
    r.picture.output = dir.file(output);
    return r;
  }
  // Clears the messages first, so `errors` holds those of the latest run only and can be compared
  // as a whole.
  int run(const plot_request& r) {
    errors.str("");
    return run_plot(r, errors);
  }
  // googletest builds a new fixture object for each test, so each one starts with a directory
  // holding just a.tsv and b.tsv.
  temp_dir dir;
  std::ostringstream errors;
};

TEST_F(PlotRender, PngHasTheAskedSize) {
  REQUIRE_GNUPLOT();
  // The empty size leaves the request as it is and so checks the default of 900 by 600.
  for (const auto& [size, width, height] : {std::tuple{"", 900u, 600u}, std::tuple{"1000x700", 1000u, 700u}}) {
    // The capital extension shows that the format is recognised regardless of case, and the file
    // keeps the name as given.
    plot_request r = request("frontier.PNG");
    if (*size != '\0') {
      ASSERT_TRUE(parse_picture_size(size, r.picture.width, r.picture.height));
    }
    ASSERT_EQ(run(r), 0) << errors.str();
    EXPECT_EQ(errors.str(), "");
    const std::string png = read_file(r.picture.output);
    // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, and 4 each for
    // width and height. All the reads below stay within them.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(big_endian(png, 16), width);
    EXPECT_EQ(big_endian(png, 20), height);
  }
  // Nothing but the picture may be added: a temporary file left by either render would show up
  // here.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"a.tsv", "b.tsv", "frontier.PNG"}));
}

TEST_F(PlotRender, SvgIsXmlWithAPathPerCurveAndTheLegend) {
  REQUIRE_GNUPLOT();
  plot_request r = request("frontier.svg");
  // One title for two curves: the first takes it and the second falls back on its file name,
  // b.tsv.
  r.titles = {"first"};
  ASSERT_EQ(run(r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(r.picture.output, report)) << report;
  // The space after the number keeps series 1 from matching a series 10.
  EXPECT_NE(report.find("series gnuplot_plot_1 "), std::string::npos) << report;
  EXPECT_NE(report.find("series gnuplot_plot_2 "), std::string::npos) << report;
  EXPECT_EQ(report.find("series gnuplot_plot_3 "), std::string::npos) << report;
  // A count of 0 would mean that the curve has its group in the picture but nothing was drawn for
  // it.
  EXPECT_EQ(report.find("series gnuplot_plot_1 0\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("series gnuplot_plot_2 0\n"), std::string::npos) << report;
  // Each string runs from "text " to the newline, so it has to match a whole text element: "text
  // vp" is not satisfied by the longer title.
  for (const char* text :
       {"text smallest s per vp slot\n", "text first\n", "text b.tsv\n", "text vp\n", "text smallest s\n"}) {
    EXPECT_NE(report.find(text), std::string::npos) << text << report;
  }
}

TEST_F(PlotRender, JsonListingTitlesThePictureWithTheScan) {
  REQUIRE_GNUPLOT();
  std::string text = json_listing({json_row("0", "0", "0.5"), json_row("1", "0.001", "0.25")});
  // Only the pairing is changed, to check that the title is taken from the listing's own
  // description.
  text.replace(text.find("crossed"), 7, "direct");
  write_file(dir.file("scan.json"), text);
  plot_request r = request("scan.svg");
  r.inputs = {dir.file("scan.json")};
  ASSERT_EQ(run(r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(r.picture.output, report));
  EXPECT_NE(report.find("text smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing\n"),
            std::string::npos)
      << report;
}

TEST_F(PlotRender, PdfStartsWithItsSignature) {
  REQUIRE_GNUPLOT();
  const plot_request r = request("frontier.pdf");
  ASSERT_EQ(run(r), 0) << errors.str();
  EXPECT_EQ(read_file(r.picture.output).substr(0, 5), "%PDF-");
}

TEST_F(PlotRender, UserTitlesAreTextNeverScript) {
  REQUIRE_GNUPLOT();
  // This file comes into being only if some part of a title is run as a command.
  const std::string marker = dir.file("ran");
  plot_request r = request("titles.svg");
  // In the first title the doubled backslash before n is two literal characters, while the \n
  // after it is a real line break, so the label becomes two text elements. The second title tries
  // to end a quoted string and call system(). Its bytes 0xff and 0x01 cannot stand in the
  // picture's text and must each turn into a question mark, while the valid UTF-8 é is kept.
  r.titles = {"say \"hi\" it's C:\\dir\\ \\n\nsecond `touch " + marker + "` @d0 $d0 <&>",
              "'; system('touch " + marker + "'); '\xff\x01 caf\xC3\xA9"};
  ASSERT_EQ(run(r), 0) << errors.str();
  EXPECT_FALSE(exists(marker));
  std::string report;
  ASSERT_TRUE(inspect_svg(r.picture.output, report)) << report;
  // Compared after XML parsing, so <&> must come back as typed, and @d0 and $d0 must not have been
  // expanded by gnuplot.
  for (const std::string& text :
       {std::string("text say \"hi\" it's C:\\dir\\ \\n\n"), "text second `touch " + marker + "` @d0 $d0 <&>\n",
        "text '; system('touch " + marker + "'); '?? caf\xC3\xA9\n"}) {
    EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
  }
}

TEST_F(PlotRender, AwkwardFileNamesAreJustNames) {
  REQUIRE_GNUPLOT();
  // Spaces, both kinds of quote, a dollar sign and backticks would each change the meaning of a
  // name pasted unquoted into a shell command or a gnuplot script.
  const std::string input = "-in 'q' \"dq\" $x `y` b.tsv";
  const std::string output = "-out \"x\" 'y' z.svg";
  write_file(dir.file(input), small_listing);
  plot_request r;
  r.inputs = {dir.file(input)};
  r.picture.output = dir.file(output);
  ASSERT_EQ(run(r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(dir.file(output), report)) << report;
  // The legend shows the file name without its directory, while the error further down gives the
  // full path.
  EXPECT_NE(report.find("text " + input + "\n"), std::string::npos) << report;
  // Both names must exist exactly as given, with no stray file made from a piece of one.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"a.tsv", "b.tsv", input, output}));

  write_file(dir.file(input), header + "0\t0\n");
  EXPECT_EQ(run(r), 2);
  EXPECT_EQ(errors.str(), "vpexplore: " + dir.file(input) + ":2: expected 11 tab-separated fields, found 2\n");
}

TEST_F(PlotRender, DashReadsStandardInput) {
  REQUIRE_GNUPLOT();
  // Replaces the process's real standard input with a file for the length of one run, then
  // restores it, so that later tests in the same process are not affected.
  const auto with_stdin = [&](const std::string& text, const plot_request& r) {
    write_file(dir.file("stdin"), text);
    // Keeps the original input open under another descriptor; dup2 closes descriptor 0 when it
    // puts the file there.
    const int saved = ::dup(STDIN_FILENO);
    const int fd = ::open(dir.file("stdin").c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    // The status is held until the descriptors are restored and the file is removed.
    const int status = run(r);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ::unlink(dir.file("stdin").c_str());
    return status;
  };
  plot_request r = request("stdin.svg");
  r.inputs = {"-"};
  ASSERT_EQ(with_stdin(small_listing, r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(r.picture.output, report));
  EXPECT_NE(report.find("text standard input\n"), std::string::npos) << report;
  // Messages name the source "standard input" where a file's path would be, with the line number
  // as usual.
  EXPECT_EQ(with_stdin(header + row("0", "x", "1"), r), 2);
  EXPECT_EQ(errors.str(), "vpexplore: standard input:2: vp is not a number: 'x'\n");
}

TEST_F(PlotRender, RefusalsExitTwoWithOneLineAndLeaveNoFile) {
  const std::string a = dir.file("a.tsv");
  // The programs false and cat take gnuplot's place: false exits with status 1, and cat succeeds
  // but what it writes is no PNG. No case needs a working gnuplot.
  const struct {
    std::string output;
    std::vector<std::string> inputs;
    std::vector<std::string> titles;
    // The height is 600 in every case, so 15, one below the smallest side allowed, gives the
    // message about 15x600.
    int width;
    std::string gnuplot;
    std::string message;
  } cases[] = {
      {"out.jpg",
       {a},
       {},
       900,
       "gnuplot",
       "cannot tell the picture format of '" + dir.file("out.jpg") + "': the name must end in .png, .svg or .pdf"},
      {"png",
       {a},
       {},
       900,
       "gnuplot",
       "cannot tell the picture format of '" + dir.file("png") + "': the name must end in .png, .svg or .pdf"},
      {".png",
       {a},
       {},
       900,
       "gnuplot",
       "cannot tell the picture format of '" + dir.file(".png") + "': the name must end in .png, .svg or .pdf"},
      {"out.png", {a}, {}, 15, "gnuplot", "picture size 15x600 is out of range (16 to 10000 pixels a side)"},
      {"out.png", {}, {}, 900, "gnuplot", "no listing to plot"},
      {"out.png", {a}, {"x", "y"}, 900, "gnuplot", "2 titles for 1 listing"},
      {"out.png",
       {a, dir.file("missing.tsv")},
       {},
       900,
       "gnuplot",
       dir.file("missing.tsv") + ": No such file or directory"},
      {"out.png", {dir.path()}, {}, 900, "gnuplot", dir.path() + ": Is a directory"},
      {"out.png",
       {a},
       {},
       900,
       "vpscan-no-such-gnuplot",
       "cannot run vpscan-no-such-gnuplot: No such file or directory (is gnuplot installed?)"},
      {"out.png", {a}, {}, 900, "false", "false failed (exit status 1)"},
      {"out.png", {a}, {}, 900, "cat", "cat's output is not a PNG picture"},
  };
  for (const auto& c : cases) {
    plot_request r;
    r.inputs = c.inputs;
    r.titles = c.titles;
    // In order: output path, width, height, and the program to run as gnuplot.
    r.picture = {dir.file(c.output), c.width, 600, c.gnuplot};
    EXPECT_EQ(run(r), 2) << c.message;
    EXPECT_EQ(errors.str(), "vpexplore: " + c.message + "\n");
    // Checked after each case: neither a partial picture nor a temporary file may remain.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.tsv", "b.tsv"})) << c.message;
  }
  // A picture that cannot be written is a failed write, status 1, found before any listing is read.
  plot_request r;
  // The listing is missing as well, which would be status 2. Getting status 1 and the message
  // about the output shows that the output is checked first.
  r.inputs = {dir.file("missing.tsv")};
  r.picture.output = dir.file("no-such-dir/out.png");
  EXPECT_EQ(run(r), 1);
  EXPECT_EQ(errors.str(),
            "vpexplore: cannot write " + dir.file("no-such-dir/out.png") + ": No such file or directory\n");
}

TEST_F(PlotRender, FailedRenderKeepsTheOldPicture) {
  REQUIRE_GNUPLOT();
  const std::string old_picture = "an older picture";
  write_file(dir.file("keep.svg"), old_picture);
  plot_request r = request("keep.svg");
  // A header alone is a readable listing, so the refusal comes later, when no curve turns out to
  // have a point.
  write_file(dir.file("empty.tsv"), header);
  r.inputs = {dir.file("empty.tsv")};
  EXPECT_EQ(run(r), 2);
  EXPECT_EQ(errors.str(), "vpexplore: nothing to plot: no curve has a point\n");

  // A program that exits at once without reading: a script far larger than a pipe's buffer must
  // neither block nor kill this process with SIGPIPE.
  curve big{"big", {}, {}};
  // Even at a few bytes a point, this is far more than the 64 KiB a Linux pipe holds by default.
  // The divisor i + 1 keeps s finite from the first point on.
  for (int i = 0; i < 200000; ++i) big.points.push_back({static_cast<std::size_t>(i), i * 1e-6, 1.0 / (i + 1)});
  errors.str("");
  // Calls plot_curves directly, so no large listing has to be written and parsed first. The
  // program true exits with status 0 and writes nothing, so the refusal must come from the missing
  // output and not from the exit status.
  EXPECT_EQ(plot_curves({big}, {dir.file("keep.svg"), 900, 600, "true"}, errors), 2);
  EXPECT_EQ(errors.str(), "vpexplore: true wrote no picture\n");

  // A program that reads everything and fails.
  errors.str("");
  EXPECT_EQ(plot_curves({big}, {dir.file("keep.svg"), 900, 600, "false"}, errors), 2);
  // The old file must survive all the failed renders above byte for byte, so it may be replaced
  // only once a new picture is complete.
  EXPECT_EQ(read_file(dir.file("keep.svg")), old_picture);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"a.tsv", "b.tsv", "empty.tsv", "keep.svg"}));

  // An empty curve next to a real one still gets its legend entry.
  r.inputs = {dir.file("empty.tsv"), dir.file("a.tsv")};
  // The same output path now succeeds. The old content was not XML, so inspect_svg accepting the
  // file also proves that it was replaced.
  ASSERT_EQ(run(r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(dir.file("keep.svg"), report));
  EXPECT_NE(report.find("text empty.tsv\n"), std::string::npos) << report;
  EXPECT_NE(report.find("text a.tsv\n"), std::string::npos) << report;
}

}  // namespace

}  // namespace vpscan
