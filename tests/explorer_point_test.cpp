// vpexplore point: every field of the record, in an order and form that reads back to its bits.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "model/s_vp_tp.hpp"
#include "tests/explorer_support.hpp"

namespace {

const std::vector<std::string> field_names{"s",      "vp",     "a_0",     "a_1",     "b_0", "b_1",
                                           "beta_0", "beta_1", "gamma_0", "gamma_1", "P_0", "P_1"};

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
      std::size_t i = 0;
      for (std::string line; std::getline(lines, line); ++i) {
        ASSERT_LT(i, want.size());
        const std::size_t tab = line.find('\t');
        EXPECT_EQ(line.substr(0, tab), field_names[i]);
        EXPECT_EQ(bits(std::strtod(line.c_str() + tab + 1, nullptr)), bits(want[i])) << line;
      }
      EXPECT_EQ(i, want.size());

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

TEST(ExplorerPoint, AccurateMomentPrintsTheAccurateRecord) {
  std::vector<std::vector<std::string>> cases = points;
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
        const double moment =
            accurate_component_moment(fields[2 + i].second, fields[4 + i].second, fields[6 + i].second);
        EXPECT_EQ(bits(fields[10 + i].second), bits(moment)) << "P_" << i;
      }

      args.back() = "strict";
      const child_result strict = vpexplore(args);
      args.resize(args.size() - 2);
      EXPECT_EQ(strict.out, vpexplore(args).out) << "--moment strict is the default";
      if (point == ill_conditioned && !crossed) {
        EXPECT_NE(bits(tsv_fields(strict.out).at(11).second), bits(fields[11].second)) << "the modes differ on P_1";
      }
    }
  }
}

}  // namespace
