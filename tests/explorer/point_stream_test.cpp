// vpexplore point -: many points from standard input, each row the point command's output for it,
// in order and to the bit; a bad line stops the run and keeps the rows before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/exact_number.hpp"
#include "model/s_vp_tp.hpp"
#include "tests/support/explorer_support.hpp"
#include "tests/support/point_samples.hpp"
#include "tests/support/text_lines.hpp"

namespace vpscan {

namespace {

// Runs `point -` (plus `extra`) on `input`, written to a file the child reads as standard input.
child_result point_stream(const std::string& input, const std::vector<std::string>& extra = {}) {
  // The folder is a local declared first, so it stays in scope until the child started in the
  // return statement has finished reading the file.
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

// The expected rows come from separate runs of the point command, one per point and format, so the
// stream is checked against the program itself and not against stored numbers.
TEST(ExplorerPointStream, RowsAreThePointCommandsOutputOneAtATime) {
  std::vector<std::vector<std::string>> cases = points;
  cases.push_back(ill_conditioned);
  // Blanks and tabs between the numbers, comments and blank lines, a last line without a newline.
  std::string input = "# a_0 b_0 beta_0 beta_1 gamma_0\n\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& p = cases[i];
    input += (i % 2 ? "  " : "") + p[0] + "\t" + p[1] + " " + p[2] + "  \t " + p[3] + " " + p[4];
    // Row 0 and each third row after it end in a comment and an empty line, the others in CRLF, so
    // a carriage return must not become part of gamma_0. The last row gets no ending at all.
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
        // Each line is cut after its first tab and the remainders are joined into one row:
        // "x\t0.5" adds "0.5". A line without a tab is kept whole, since npos + 1 wraps to 0.
        for (const std::string& line : lines_of(vpexplore(args).out)) {
          if (!row.empty()) row += '\t';
          row += line.substr(line.find('\t') + 1);
        }
        tsv_rows.push_back(row);
        // Appended only after the plain run above, which needs the same arguments without a
        // format.
        args.insert(args.end(), {"--format", "json"});
        json_rows.push_back(lines_of(vpexplore(args).out).at(0));
      }
      std::string header;
      for (const std::string& name : field_names) header += (header.empty() ? "" : "\t") + name;

      const child_result tsv = point_stream(input, mode);
      EXPECT_EQ(tsv.exit_status(), 0);
      EXPECT_EQ(tsv.err, "");
      // Comparing whole vectors also catches a missing, extra or reordered line, which a search
      // for single rows would miss.
      std::vector<std::string> want{header};
      want.insert(want.end(), tsv_rows.begin(), tsv_rows.end());
      EXPECT_EQ(lines_of(tsv.out), want);

      std::vector<std::string> extra = mode;
      extra.insert(extra.end(), {"--format", "csv"});
      const child_result csv = point_stream(input, extra);
      EXPECT_EQ(csv.exit_status(), 0);
      // This rewrites the expected rows in place, header included, so the tab-separated comparison
      // has to come first.
      for (std::string& row : want) std::replace(row.begin(), row.end(), '\t', ',');
      EXPECT_EQ(lines_of(csv.out), want);

      // The format value must still be the last element here, because only that one is swapped.
      // JSON output has no header, so it is compared with the bare rows.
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
    // Each divisor is one less than its modulus, so the values cover 0 to 1 with both ends
    // included: i = 100 gives 3/96, 11/88, 9/12, 2/6 and 100/100. The moduli are distinct primes
    // whose product is far above 12000, so no point repeats.
    const double v[5] = {(i % 97) / 96.0, (i % 89) / 88.0, (i % 13) / 12.0, (i % 7) / 6.0, (i % 101) / 100.0};
    // The text must read back as the same double, or the child would compute from other inputs
    // than the model below.
    for (const double x : v) input += exact_number(x) + " ";
    input += "\n";
    // The last two arguments must agree with the --pairing and --moment options given to the run
    // below.
    want.emplace_back(v[0], v[1], v[2], v[3], v[4], true, moment_mode::accurate);
  }
  const child_result run = point_stream(input, {"--pairing", "crossed", "--moment", "accurate", "--format", "csv"});
  ASSERT_EQ(run.exit_status(), 0);
  const std::vector<std::string> rows = lines_of(run.out);
  // The extra row is the header. Stopping on a mismatch keeps rows[i + 1] within range in the
  // loop.
  ASSERT_EQ(rows.size(), want.size() + 1);
  for (std::size_t i = 0; i < want.size(); ++i) {
    std::istringstream row(rows[i + 1]);
    std::vector<double> got;
    for (std::string field; std::getline(row, field, ',');) got.push_back(std::strtod(field.c_str(), nullptr));
    const std::vector<double> expected = fields_of(want[i]);
    ASSERT_EQ(got.size(), expected.size()) << i;
    // Comparing bits tells 0.0 from -0.0, which == would treat as equal.
    for (std::size_t j = 0; j < expected.size(); ++j) ASSERT_EQ(bits(got[j]), bits(expected[j])) << i << ", " << j;
  }
}

TEST(ExplorerPointStream, ABadLineStopsTheRunAndKeepsTheRowsBeforeIt) {
  const std::string good = "0 1 0.5 0.5 0.5\n";
  const struct {
    std::string input;
    std::size_t rows;  // written before the bad line
    // The number after "standard input:" counts every line, comments and blank ones too: "# c", an
    // empty line and one good row put the bad row at 4.
    std::string error;
  } cases[] = {
      {good + "0 1 0.5 0.5\n" + good, 1,
       "vpexplore: standard input:2: expected 5 numbers (a_0 b_0 beta_0 beta_1 gamma_0), found 4"},
      {"# c\n\n" + good + "0 1 0.5 0.5 0.5 0.5\n", 1,
       "vpexplore: standard input:4: expected 5 numbers (a_0 b_0 beta_0 beta_1 gamma_0), found 6"},
      {"0 1 0.5 x 0.5\n", 0, "vpexplore: standard input:1: beta_1: 'x' is not a number"},
      {good + good + "0 1 1.5 0.5 0.5", 2, "vpexplore: standard input:3: beta_0: '1.5' is not in [0, 1]"},
      // The first line fixes the layout: blanks here, so a comma-separated line is one field.
      {good + "0,1,0.5,0.5,0.5\n", 1,
       "vpexplore: standard input:2: expected 5 numbers (a_0 b_0 beta_0 beta_1 gamma_0), found 1"},
      {good + "nan 1 0.5 0.5 0.5\n", 1, "vpexplore: standard input:2: a_0: 'nan' is not in [0, 1]"},
      {good + "0 1e400 0.5 0.5 0.5\n", 1, "vpexplore: standard input:2: b_0: '1e400' is beyond the range of a double"},
      {good + "0 1 0.5\x1b[2J 0.5 0.5\n", 1, "vpexplore: standard input:2: beta_0: '0.5\\x1b[2J' is not a number"},
      {good + "0 1 0.5 0.5 -0.1\n", 1, "vpexplore: standard input:2: gamma_0: '-0.1' is not in [0, 1]"},
      // Lines are capped as plot caps them: 1024 bytes pass, 1025 do not, with or without an end.
      {good + "0 1 0.5 0.5 0.5" + std::string(1009, ' ') + "\n" + good + "0 1 0.5 0.5 0.5" + std::string(1010, ' ') + "\n",
       3, "vpexplore: standard input:4: line longer than 1024 bytes"},
      {good + std::string(3 << 20, '0'), 1, "vpexplore: standard input:2: line longer than 1024 bytes"},
  };
  // In the length case the numbers take 15 characters, so 1009 blanks make 1024 and pass, while
  // 1010 make 1025 and fail. Three rows come before that failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // With JSON there is no header, so the number of output lines equals the number of points
    // finished.
    const child_result run = point_stream(c.input, {"--format", "json"});
    EXPECT_EQ(run.exit_status(), 2);
    EXPECT_EQ(run.err, c.error + "\n");
    EXPECT_EQ(lines_of(run.out).size(), c.rows);
  }
  const child_result empty = point_stream("# nothing\n\n");
  EXPECT_EQ(empty.exit_status(), 0);
  EXPECT_EQ(lines_of(empty.out).size(), 1u) << "the header alone";
}

}  // namespace

}  // namespace vpscan
