// The lines point - reads: the blank-separated layout, CSV as pandas writes it under a header in any
// column order, extra columns ignored, and the reasons for a bad header or line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/point_line.hpp"
#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

// Reads `lines` in order; the points read, or the first reason with its line number.
struct read_result {
  std::vector<model_point> points;
  std::string error;  // "LINE: reason"
};

read_result read_all(const std::vector<std::string>& lines) {
  // One reader takes all the lines, since what the first line settles (separator, column order,
  // number of fields) governs how the later ones are read.
  point_line_reader reader;
  read_result result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The result has two layers: a failed check carries the reason, while a good one may still
    // hold no point, as for a header, a "#" line or an empty line.
    const checked<std::optional<model_point>> point = reader.read(lines[i]);
    if (!point.ok()) {
      // Counts every line from 1, headers included, so a bad first row under a header is reported
      // as "2: ...". Points read before it stay in the result.
      result.error = std::to_string(i + 1) + ": " + point.error();
      return result;
    }
    if (*point) result.points.push_back(**point);
  }
  return result;
}

// Uses the column order that applies when there is no header, so one expected vector fits every
// layout.
std::vector<double> coordinates(const model_point& p) { return {p.a_0, p.b_0, p.beta_0, p.beta_1, p.gamma_0}; }

TEST(PointLine, LayoutsHeadersAndColumnOrders) {
  // The five values within each point differ, so two swapped columns can't go unnoticed. Exact
  // comparison works because a decimal gives the same double whether it is read as text or
  // compiled as a literal.
  const std::vector<double> first{0.0, 1.0, 0.5, 0.25, 0.125}, second{0.4, 0.2, 0.6, 0.1, 0.8};
  // Each case spells the same two points in another layout, so one pair of expected vectors serves
  // them all.
  const struct {
    const char* what;
    std::vector<std::string> lines;
  } cases[] = {
      {"blanks", {"0 1 0.5 0.25 0.125", "0.4\t0.2  0.6 0.1 0.8"}},
      {"blanks under a header", {"# points", "a_0 b_0 beta_0 beta_1 gamma_0", "0 1 0.5 0.25 0.125", "0.4 0.2 0.6 0.1 0.8"}},
      {"csv without a header", {"0,1,0.5,0.25,0.125", "0.4, 0.2 ,0.6,0.1,0.8\r"}},
      // What pandas' to_csv(index=False) writes for a frame of these columns, floats as repr.
      {"pandas, columns in another order",
       {"gamma_0,a_0,b_0,beta_0,beta_1", "0.125,0.0,1.0,0.5,0.25", "0.8,0.4,0.2,0.6,0.1"}},
      {"pandas, extra columns, quoted text with a comma, a quote and a #",
       {"label,beta_1,b_0,s,a_0,gamma_0,beta_0", "\"x, \"\"y\"\" #1\",0.25,1.0,-2e-05,0.0,0.125,0.5",
        "z,0.1,0.2,3,0.4,0.8,0.6", ""}},
      {"point -'s own csv output", {"s,vp,a_0,a_1,b_0,b_1,beta_0,beta_1,gamma_0,gamma_1,P_0,P_1",
                                    "9,9,0,1,1,0,0.5,0.25,0.125,0.875,9,9", "9,9,0.4,9,0.2,9,0.6,0.1,0.8,9,9,9"}},
      {"quoted header names and values", {"\"a_0\",\"b_0\",\"beta_0\",\"beta_1\",\"gamma_0\"",
                                          "\"0\",1,0.5,0.25,0.125", "0.4,0.2,0.6,0.1,\"0.8\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result read = read_all(c.lines);
    // Checked first so that a refusal shows its reason rather than just a wrong count; the size
    // check then guards the two index accesses and shows that headers, comments and empty lines
    // add no point.
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.points.size(), 2u);
    EXPECT_EQ(coordinates(read.points[0]), first);
    EXPECT_EQ(coordinates(read.points[1]), second);
  }
}

TEST(PointLine, RefusalsSayWhatWasExpected) {
  // Shared by the comma-separated header cases; the blank-separated one is written out in full
  // because its message lists the columns with blanks between them.
  const std::string csv_header = "1: the header must name the columns a_0,b_0,beta_0,beta_1,gamma_0 (each once, in any "
                                 "order; other columns are ignored): ";
  // The first line fixes the separator: after "0 1 0.5 0.5 0.5", the line "0,1,0.5,0.5,0.5" has no
  // blank and counts as a single field, hence "found 1". A first line that starts with a number is
  // taken as a point, so "0 abc 0.5 0.5 0.5" is refused for b_0 and not as a header.
  const struct {
    std::vector<std::string> lines;
    std::string error;
  } cases[] = {
      {{"a0,b0,beta0,beta1,gamma0", "0,0,0,0,0"}, csv_header + "a_0 is missing"},
      {{"a_0,b_0,beta_0,beta_1,a_0,gamma_0"}, csv_header + "a_0 appears 2 times"},
      {{"a_0 b_0 beta_0 beta_1"},
       "1: the header must name the columns a_0 b_0 beta_0 beta_1 gamma_0 (each once, in any order; other columns are "
       "ignored): gamma_0 is missing"},
      {{"a_0,b_0,beta_0,beta_1,gamma_0,note", "0,1,0.5,0.5,0.5"}, "2: expected 6 fields, as the header has, found 5"},
      {{"a_0,b_0,beta_0,beta_1,gamma_0", "0,1,0.5,1.5,0.5"}, "2: beta_1: '1.5' is not in [0, 1]"},
      {{"a_0,b_0,beta_0,beta_1,gamma_0", "0,1,,0.5,0.5"}, "2: beta_0: empty value, expected a number in [0, 1]"},
      {{"0,1,0.5,0.5"}, "1: expected 5 numbers (a_0,b_0,beta_0,beta_1,gamma_0), found 4"},
      {{"0 1 0.5 0.5 0.5", "0,1,0.5,0.5,0.5"}, "2: expected 5 numbers (a_0 b_0 beta_0 beta_1 gamma_0), found 1"},
      {{"0,1,0.5,0.5,\"0.5"}, "1: a quoted field does not end"},
      {{"0 abc 0.5 0.5 0.5"}, "1: b_0: 'abc' is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.front());
    // Compares the whole text, so both the wording and the line number are pinned.
    EXPECT_EQ(read_all(c.lines).error, c.error);
  }
}

// A file as pandas writes it gives, row for row, the bytes of the same points given plainly; a
// refused header is one line naming the file and the line, status 2.
TEST(PointLine, PandasCsvThroughPointDash) {
  // Must outlive the lambda, which captures it by reference, and every child that reads from it.
  const scratch_folder folder;
  const auto run = [&folder](const std::string& input) {
    // Every call uses the same file name, so the runs have to follow one another.
    write_file(folder.path() / "in.csv", input);
    child_options options;
    // The file is fed through standard input, which is what "-" reads and why the refusal below
    // names "standard input" and not in.csv.
    options.in = child_stdin::file;
    options.stdin_path = (folder.path() / "in.csv").string();
    return vpexplore({"point", "-", "--format", "csv", "--moment", "accurate"}, options);
  };
  const child_result plain = run("0 1 0.5 0.25 0.125\n0.4 0.2 0.6 0.1 0.8\n");
  ASSERT_EQ(plain.exit_status(), 0) << plain.err;
  const child_result pandas = run("gamma_0,a_0,b_0,beta_0,beta_1,note\n0.125,0.0,1.0,0.5,0.25,\"x, \"\"y\"\"\"\n"
                                  "0.8,0.4,0.2,0.6,0.1,z\n");
  ASSERT_EQ(pandas.exit_status(), 0) << pandas.err;
  // The second input puts gamma_0 first, adds a quoted note column and writes 0.0 for 0, yet none
  // of this may show in the output.
  EXPECT_EQ(pandas.out, plain.out);
  const child_result refused = run("a0,b0,beta0,beta1,gamma0\n0,0,0,0,0\n");
  EXPECT_EQ(refused.exit_status(), 2);
  EXPECT_EQ(refused.err, "vpexplore: standard input:1: the header must name the columns a_0,b_0,beta_0,beta_1,gamma_0 "
                         "(each once, in any order; other columns are ignored): a_0 is missing\n");
}

}  // namespace

}  // namespace vpscan
