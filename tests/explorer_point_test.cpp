// vpexplore point: every field of the record, in an order and form that reads back to its bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "io/exact_number.hpp"
#include "model/s_vp_tp.hpp"
#include "tests/explorer_support.hpp"

namespace vpscan {

namespace {

// Runs vpexplore as a child process and compares what it prints with s_vp_tp records built inside
// the test, down to the bits of the doubles. The single-point tests pass five numbers as
// arguments; the stream tests send many lines through point_stream, which turns them into the
// child's standard input. Expected values come from record_of and fields_of or, for small streams,
// from the single-point command's own output. field_names and fields_of share one order, and the
// checks pair them by index, so a change to one needs the same change in the other.
const std::vector<std::string> field_names{"s",      "vp",     "a_0",     "a_1",     "b_0", "b_1",
                                           "beta_0", "beta_1", "gamma_0", "gamma_1", "P_0", "P_1"};

// The positions matter beyond the comparison with field_names: the accurate test reads a_i, b_i,
// beta_i and P_i at 2 + i, 4 + i, 6 + i and 10 + i, so P_1 is entry 11.
std::vector<double> fields_of(const s_vp_tp& r) {
  return {r.s, r.vp, r.a[0], r.a[1], r.b[0], r.b[1], r.beta[0], r.beta[1], r.gamma[0], r.gamma[1], r.P[0], r.P[1]};
}

// Points with awkward digits, exact zeros and ones, -0, a subnormal and the ill-conditioned zone.
const std::vector<std::vector<std::string>> points{
    {"0", "0", "0", "0", "0"},
    {"1", "1", "0", "0", "0"},
    {"0", "1", "0.5", "0.5", "0.5"},
    {"0.70710678118655", "0.70710678118655", "0.5", "0.5", "0.5"},
    {"0.4", "0.2", "0.6", "0.1", "0.8"},
    {"0.010101010101010102", "0.020202020202020204", "0.33", "1", "0.25"},
    {"-0", "4.9406564584124654e-324", "1e-10", "0.9999999999999999", "0.1"},
};

// Takes its arguments in the command's order, a_0 b_0 beta_0 beta_1 gamma_0, and needs at least
// five of them. They go through strtod from the same text the child receives, so the expected
// record starts from the same decimal strings.
s_vp_tp record_of(const std::vector<std::string>& args, bool crossed, moment_mode mode = moment_mode::strict) {
  double v[5];
  for (std::size_t i = 0; i < 5; ++i) v[i] = std::strtod(args[i].c_str(), nullptr);
  return s_vp_tp(v[0], v[1], v[2], v[3], v[4], crossed, mode);
}

// The "name<TAB>value" lines of a tsv point output, values read back to doubles.
std::vector<std::pair<std::string, double>> tsv_fields(const std::string& text) {
  std::vector<std::pair<std::string, double>> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    fields.emplace_back(line.substr(0, tab), std::strtod(line.c_str() + tab + 1, nullptr));
  }
  return fields;
}

// Comparing bits rather than using == matters for the signed zero in the points: 0 == -0 holds, so
// a lost minus sign would go unnoticed.
TEST(ExplorerPoint, TsvAndJsonReadBackToTheRecordsBits) {
  for (const auto& point : points) {
    for (const bool crossed : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(point) + (crossed ? " crossed" : " direct"));
      // No --moment is passed to the child here, so this relies on record_of and the command both
      // defaulting to strict.
      const std::vector<double> want = fields_of(record_of(point, crossed));
      std::vector<std::string> args{"point"};
      args.insert(args.end(), point.begin(), point.end());
      args.insert(args.end(), {"--pairing", crossed ? "crossed" : "direct"});

      const child_result tsv = vpexplore(args);
      ASSERT_EQ(tsv.exit_status(), 0);
      EXPECT_EQ(tsv.err, "");
      std::istringstream lines(tsv.out);
      std::size_t i = 0;
      for (std::string line; std::getline(lines, line); ++i) {
        // Stops before a surplus line could index past field_names and want; the count after the
        // loop catches the opposite case, too few lines.
        ASSERT_LT(i, want.size());
        const std::size_t tab = line.find('\t');
        EXPECT_EQ(line.substr(0, tab), field_names[i]);
        EXPECT_EQ(bits(std::strtod(line.c_str() + tab + 1, nullptr)), bits(want[i])) << line;
      }
      EXPECT_EQ(i, want.size());

      // Appending to the same arguments keeps point and pairing unchanged, so both formats are
      // held against one expected record.
      args.insert(args.end(), {"--format", "json"});
      const child_result json = vpexplore(args);
      ASSERT_EQ(json.exit_status(), 0);
      EXPECT_EQ(json.out.front(), '{');
      EXPECT_TRUE(json.out.ends_with("}\n"));
      const auto pairs = parse_flat_json(json.out);
      ASSERT_EQ(pairs.size(), want.size());
      for (std::size_t j = 0; j < want.size(); ++j) {
        EXPECT_EQ(pairs[j].first, field_names[j]);
        EXPECT_EQ(bits(std::strtod(pairs[j].second.c_str(), nullptr)), bits(want[j])) << pairs[j].second;
      }
    }
  }
}

// The slot-83 winner of the default grid under the strict moment: component 1 has a_1 within 5e-5 of
// b_1 = 1, where the general formula cancels; the two modes give different P_1 there.
const std::vector<std::string> ill_conditioned{"0.010101010101010102", "0", "0.6666666666666666", "1", "1"};

// Three checks for each point and pairing: the output equals the accurate record, the printed P_i
// can be recomputed from the other printed fields, and leaving out --moment gives the strict
// output.
TEST(ExplorerPoint, AccurateMomentPrintsTheAccurateRecord) {
  std::vector<std::vector<std::string>> cases = points;
  cases.push_back(ill_conditioned);
  for (const auto& point : cases) {
    for (const bool crossed : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(point) + (crossed ? " crossed" : " direct"));
      std::vector<std::string> args{"point"};
      args.insert(args.end(), point.begin(), point.end());
      // --moment and its value must stay the last two arguments, because the strict runs below
      // overwrite the last one and then cut both off.
      args.insert(args.end(), {"--pairing", crossed ? "crossed" : "direct", "--moment", "accurate"});
      const child_result run = vpexplore(args);
      ASSERT_EQ(run.exit_status(), 0);
      EXPECT_EQ(run.err, "");
      const auto fields = tsv_fields(run.out);
      ASSERT_EQ(fields.size(), field_names.size());
      const std::vector<double> want = fields_of(record_of(point, crossed, moment_mode::accurate));
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(fields[i].first, field_names[i]);
        EXPECT_EQ(bits(fields[i].second), bits(want[i])) << field_names[i];
      }
      // P_i from the printed a_i, b_i, beta_i (fields 2 + i, 4 + i, 6 + i), the printed P_i at 10 + i.
      for (std::size_t i = 0; i < 2; ++i) {
        // For i = 1 this takes a_1, b_1 and beta_1 from fields 3, 5 and 7 and compares with P_1 in
        // field 11. The inputs are the values read back from the text, so a digit lost in printing
        // could show up here as well.
        const double moment =
            accurate_component_moment(fields[2 + i].second, fields[4 + i].second, fields[6 + i].second);
        EXPECT_EQ(bits(fields[10 + i].second), bits(moment)) << "P_" << i;
      }

      args.back() = "strict";
      const child_result strict = vpexplore(args);
      // Drops the flag together with its value, leaving a command that names no moment at all.
      args.resize(args.size() - 2);
      EXPECT_EQ(strict.out, vpexplore(args).out) << "--moment strict is the default";
      // Without this check the test could pass even if --moment had no effect on the output. Only
      // the direct pairing of this one point is required to differ.
      if (point == ill_conditioned && !crossed) {
        EXPECT_NE(bits(tsv_fields(strict.out).at(11).second), bits(fields[11].second)) << "the modes differ on P_1";
      }
    }
  }
}

// ---- point -: many points from standard input ----

// Runs `point -` (plus `extra`) on `input`, written to a file the child reads as standard input.
child_result point_stream(const std::string& input, const std::vector<std::string>& extra = {}) {
  // Must live until the child has finished reading. The return expression runs vpexplore before
  // this local is destroyed and the folder removed with it.
  const scratch_folder folder;
  const auto path = folder.path() / "points.txt";
  write_file(path, input);
  std::vector<std::string> args{"point", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  child_options options;
  options.in = child_stdin::file;
  options.stdin_path = path.string();
  return vpexplore(args, options);
}

// getline drops the newline and treats an unterminated last line like any other, so comparisons
// made through this function do not notice a missing final newline. Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The single-point command serves as the reference: its output for each case is reshaped into a
// row, and the stream must print the same rows in tsv, csv and json under all four mode
// combinations.
TEST(ExplorerPointStream, RowsAreThePointCommandsOutputOneAtATime) {
  std::vector<std::vector<std::string>> cases = points;
  cases.push_back(ill_conditioned);
  // Blanks and tabs between the numbers, comments and blank lines, a last line without a newline.
  std::string input = "# a_0 b_0 beta_0 beta_1 gamma_0\n\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& p = cases[i];
    // Cases with an odd index start with blanks, so leading space has to be skipped too.
    input += (i % 2 ? "  " : "") + p[0] + "\t" + p[1] + " " + p[2] + "  \t " + p[3] + " " + p[4];
    input += i + 1 < cases.size() ? (i % 3 == 0 ? "   # a note\n\n" : "\r\n") : "";
  }
  for (const char* pairing : {"direct", "crossed"}) {
    for (const char* moment : {"strict", "accurate"}) {
      SCOPED_TRACE(std::string(pairing) + ", " + moment);
      const std::vector<std::string> mode{"--pairing", pairing, "--moment", moment};
      std::vector<std::string> tsv_rows, json_rows;
      for (const auto& p : cases) {
        std::vector<std::string> args{"point"};
        args.insert(args.end(), p.begin(), p.end());
        args.insert(args.end(), mode.begin(), mode.end());
        std::string row;
        for (const std::string& line : lines_of(vpexplore(args).out)) {
          // Turns the one-field-per-line output on its side: the name up to the tab is cut away
          // and the values are joined by tabs into one row.
          row += (row.empty() ? "" : "\t") + line.substr(line.find('\t') + 1);
        }
        tsv_rows.push_back(row);
        args.insert(args.end(), {"--format", "json"});
        // A single point in json is expected to fit on one line, which is then compared whole with
        // the stream's line.
        json_rows.push_back(lines_of(vpexplore(args).out).at(0));
      }
      std::string header;
      for (const std::string& name : field_names) header += (header.empty() ? "" : "\t") + name;

      const child_result tsv = point_stream(input, mode);
      EXPECT_EQ(tsv.exit_status(), 0);
      EXPECT_EQ(tsv.err, "");
      std::vector<std::string> want{header};
      want.insert(want.end(), tsv_rows.begin(), tsv_rows.end());
      EXPECT_EQ(lines_of(tsv.out), want);

      std::vector<std::string> extra = mode;
      extra.insert(extra.end(), {"--format", "csv"});
      const child_result csv = point_stream(input, extra);
      EXPECT_EQ(csv.exit_status(), 0);
      // Rewrites the expected rows in place, header included, so it has to come after the tsv
      // comparison.
      for (std::string& row : want) std::replace(row.begin(), row.end(), '\t', ',');
      EXPECT_EQ(lines_of(csv.out), want);

      // Replaces the value after --format, which was appended last. The json stream has no header
      // line, hence the comparison with json_rows alone.
      extra.back() = "json";
      const child_result json = point_stream(input, extra);
      EXPECT_EQ(json.exit_status(), 0);
      EXPECT_EQ(lines_of(json.out), json_rows);
    }
  }
}

TEST(ExplorerPointStream, ManyPointsAcrossReadsKeepTheirOrderAndBits) {
  // About 400 kB: lines split across reads and batches.
  std::string input;
  std::vector<s_vp_tp> want;
  for (std::uint32_t i = 0; i < 12000; ++i) {
    // Each divisor is one less than its modulus, so values run from 0 to 1 inclusive. For i = 100
    // the remainders 3, 11, 9, 2 and 100 give 0.03125, 0.125, 0.75, 2/6 and 1. The moduli are
    // distinct primes whose product far exceeds 12000, so no two lines hold the same five numbers.
    const double v[5] = {(i % 97) / 96.0, (i % 89) / 88.0, (i % 13) / 12.0, (i % 7) / 6.0, (i % 101) / 100.0};
    for (const double x : v) input += exact_number(x) + " ";
    input += "\n";
    // Built from the doubles themselves, not from their text, so exact_number has to write digits
    // that read back to the same bits.
    want.emplace_back(v[0], v[1], v[2], v[3], v[4], true, moment_mode::accurate);
  }
  const child_result run = point_stream(input, {"--pairing", "crossed", "--moment", "accurate", "--format", "csv"});
  ASSERT_EQ(run.exit_status(), 0);
  const std::vector<std::string> rows = lines_of(run.out);
  ASSERT_EQ(rows.size(), want.size() + 1);
  for (std::size_t i = 0; i < want.size(); ++i) {
    std::istringstream row(rows[i + 1]);
    std::vector<double> got;
    for (std::string field; std::getline(row, field, ',');) got.push_back(std::strtod(field.c_str(), nullptr));
    const std::vector<double> expected = fields_of(want[i]);
    ASSERT_EQ(got.size(), expected.size()) << i;
    // ASSERT ends the test at the first difference; one shifted row could otherwise report up to
    // 144000 failures.
    for (std::size_t j = 0; j < expected.size(); ++j) ASSERT_EQ(bits(got[j]), bits(expected[j])) << i << ", " << j;
  }
}

TEST(ExplorerPointStream, ABadLineStopsTheRunAndKeepsTheRowsBeforeIt) {
  const std::string good = "0 1 0.5 0.5 0.5\n";
  // The line number in each message counts comments and blank lines too: in the second case the
  // bad line follows a comment, a blank and one good line, so it is reported as 4.
  const struct {
    std::string input;
    std::size_t rows;  // written before the bad line
    std::string error;
  } cases[] = {
      {good + "0 1 0.5 0.5\n" + good, 1,
       "vpexplore: standard input:2: expected 5 numbers (a_0 b_0 beta_0 beta_1 gamma_0), found 4"},
      {"# c\n\n" + good + "0 1 0.5 0.5 0.5 0.5\n", 1,
       "vpexplore: standard input:4: expected 5 numbers (a_0 b_0 beta_0 beta_1 gamma_0), found 6"},
      {"0 1 0.5 x 0.5\n", 0, "vpexplore: standard input:1: beta_1: 'x' is not a number"},
      {good + good + "0 1 1.5 0.5 0.5", 2, "vpexplore: standard input:3: beta_0: '1.5' is not in [0, 1]"},
      {"0,1,0.5,0.5,0.5\n", 0,
       "vpexplore: standard input:1: expected 5 numbers (a_0 b_0 beta_0 beta_1 gamma_0), found 1"},
      {good + "nan 1 0.5 0.5 0.5\n", 1, "vpexplore: standard input:2: a_0: 'nan' is not in [0, 1]"},
      {good + "0 1e400 0.5 0.5 0.5\n", 1, "vpexplore: standard input:2: b_0: '1e400' is beyond the range of a double"},
      {good + "0 1 0.5\x1b[2J 0.5 0.5\n", 1, "vpexplore: standard input:2: beta_0: '0.5\\x1b[2J' is not a number"},
      {good + "0 1 0.5 0.5 -0.1\n", 1, "vpexplore: standard input:2: gamma_0: '-0.1' is not in [0, 1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Json prints no header, so the number of output lines equals the number of points written
    // before the bad one.
    const child_result run = point_stream(c.input, {"--format", "json"});
    EXPECT_EQ(run.exit_status(), 2);
    // Compares the whole of standard error, so a second message would fail. The case with an
    // escape byte expects it spelled out as visible characters.
    EXPECT_EQ(run.err, c.error + "\n");
    EXPECT_EQ(lines_of(run.out).size(), c.rows);
  }
  // Input without a single point is no error: the run succeeds and the tsv header is still
  // written.
  const child_result empty = point_stream("# nothing\n\n");
  EXPECT_EQ(empty.exit_status(), 0);
  EXPECT_EQ(lines_of(empty.out).size(), 1u) << "the header alone";
}

}  // namespace

}  // namespace vpscan
