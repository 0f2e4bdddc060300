// vpexplore point: every field of the record, in an order and form that reads back to its bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "io/exact_number.hpp"
#include "model/s_vp_tp.hpp"
#include "tests/support/explorer_support.hpp"
#include "tests/support/point_samples.hpp"

namespace vpscan {

namespace {

// Runs vpexplore's point command as a child process and compares what it prints with an s_vp_tp
// built here from the same five argument strings. Expected values go through record_of, then
// fields_of, and are matched by position with field_names; numbers are compared by their bits,
// with no tolerance, so a digit lost in printing fails. One test covers the tsv and json forms
// with no moment option, the other the accurate moment and what happens when that option is left
// out. The argument vector must hold at least five strings, in the constructor's order.
s_vp_tp record_of(const std::vector<std::string>& args, bool crossed, moment_mode mode = moment_mode::strict) {
  double v[5];
  for (std::size_t i = 0; i < 5; ++i) v[i] = std::strtod(args[i].c_str(), nullptr);
  return s_vp_tp(v[0], v[1], v[2], v[3], v[4], crossed, mode);
}

// The "name<TAB>value" lines of a tsv point output, values read back to doubles.
std::vector<std::pair<std::string, double>> tsv_fields(const std::string& text) {
  // Splits each line at its first tab and keeps the lines in printed order, because callers look
  // fields up by index.
  std::vector<std::pair<std::string, double>> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    fields.emplace_back(line.substr(0, tab), std::strtod(line.c_str() + tab + 1, nullptr));
  }
  return fields;
}

TEST(ExplorerPoint, TsvAndJsonReadBackToTheRecordsBits) {
  for (const auto& point : points) {
    for (const bool crossed : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(point) + (crossed ? " crossed" : " direct"));
      const std::vector<double> want = fields_of(record_of(point, crossed));
      std::vector<std::string> args{"point"};
      args.insert(args.end(), point.begin(), point.end());
      args.insert(args.end(), {"--pairing", crossed ? "crossed" : "direct"});

      const child_result tsv = vpexplore(args);
      ASSERT_EQ(tsv.exit_status(), 0);
      EXPECT_EQ(tsv.err, "");
      std::istringstream lines(tsv.out);
      // Declared outside the loop so that the count left after the last line also catches output
      // that ends too early; ASSERT_LT catches the opposite case before want[i] is read.
      std::size_t i = 0;
      for (std::string line; std::getline(lines, line); ++i) {
        ASSERT_LT(i, want.size());
        const std::size_t tab = line.find('\t');
        EXPECT_EQ(line.substr(0, tab), field_names[i]);
        EXPECT_EQ(bits(std::strtod(line.c_str() + tab + 1, nullptr)), bits(want[i])) << line;
      }
      EXPECT_EQ(i, want.size());

      // Added to the tsv run's arguments, so both forms are checked for the same point and
      // pairing.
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

TEST(ExplorerPoint, AccurateMomentPrintsTheAccurateRecord) {
  std::vector<std::vector<std::string>> cases = points;
  // This point joins the list because the last check needs an input on which the two modes give
  // different bits.
  cases.push_back(ill_conditioned);
  for (const auto& point : cases) {
    for (const bool crossed : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(point) + (crossed ? " crossed" : " direct"));
      std::vector<std::string> args{"point"};
      args.insert(args.end(), point.begin(), point.end());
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
        // For i = 1 this takes fields 3, 5 and 7 and compares the result with field 11, so the
        // printed inputs alone must reproduce the printed moment.
        const double moment =
            accurate_component_moment(fields[2 + i].second, fields[4 + i].second, fields[6 + i].second);
        EXPECT_EQ(bits(fields[10 + i].second), bits(moment)) << "P_" << i;
      }

      // Works only while the mode is the last argument; the resize below then drops both
      // "--moment" and its value, leaving the pairing in place.
      args.back() = "strict";
      const child_result strict = vpexplore(args);
      args.resize(args.size() - 2);
      EXPECT_EQ(strict.out, vpexplore(args).out) << "--moment strict is the default";
      // Field 11 is 10 + 1, hence P_1. A difference here means the accurate comparison above would
      // fail if the strict result were printed instead.
      if (point == ill_conditioned && !crossed) {
        EXPECT_NE(bits(tsv_fields(strict.out).at(11).second), bits(fields[11].second)) << "the modes differ on P_1";
      }
    }
  }
}

}  // namespace

}  // namespace vpscan
