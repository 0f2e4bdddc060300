// vpexplore scan on the default grid against the programs' committed listings, and on a finer grid
// where only the accurate moment keeps every point inside the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <future>

#include "tests/explorer_support.hpp"

namespace vpscan {

namespace {

void expect_listing(const std::vector<std::string>& args, const char* golden_name) {
  SCOPED_TRACE(::testing::PrintToString(args));
  const std::filesystem::path golden = std::filesystem::path(VPSCAN_SOURCE_DIR) / "tests" / "golden" / golden_name;
  ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
  const child_result scan = vpexplore(args);
  EXPECT_EQ(scan.exit_status(), 0);
  EXPECT_EQ(scan.err, "");
  EXPECT_EQ(scan.out, read_file(golden));
}

TEST(ExplorerPrograms, DefaultsGiveVpscansListing) {
  expect_listing({"scan"}, "vpscan.tsv");
  expect_listing({"scan", "--moment", "strict"}, "vpscan.tsv");
  // The whole axes and the whole window spelled out are the defaults.
  expect_listing({"scan", "--axis", "a_0=0:1", "--axis", "gamma_0=0:1:100", "--vp-range", "0:1"}, "vpscan.tsv");
}

TEST(ExplorerPrograms, CrossedPairingGivesVpscanCrossedsListing) {
  expect_listing({"scan", "--pairing", "crossed"}, "vpscan_crossed.tsv");
  expect_listing({"scan", "--pairing", "crossed", "--axis", "b_0=0:1", "--axis", "beta_1=0:1:100", "--vp-range", "0:1"},
                 "vpscan_crossed.tsv");
}

std::string json_field(const std::string& json, const std::string& name) {
  for (const auto& [key, value] : parse_flat_json(json)) {
    if (key == name) return value;
  }
  return "";
}

// At 300 values per axis the strict moment's cancellation near a = b shows: points fall outside the
// table, winners sit in slots beyond the true maximum vp of 1/12 (slot 83) and some have s < 0. The
// accurate moment keeps every point in the table and every winner's s at zero or above (to 1e-12).
TEST(ExplorerPrograms, FineGridNeedsTheAccurateMoment) {
  // 4.9e12 points: seconds in a release build, many minutes under the sanitizers.
  if (std::getenv("VPSCAN_SANITIZED") != nullptr) GTEST_SKIP() << "too slow under the sanitizers";
  const auto run = [](const char* moment) {
    return vpexplore({"scan", "--points", "300", "--moment", moment, "--format", "json"});
  };
  auto strict_run = std::async(std::launch::async, run, "strict");
  auto accurate_run = std::async(std::launch::async, run, "accurate");
  const child_result strict = strict_run.get();
  const child_result accurate = accurate_run.get();

  ASSERT_EQ(accurate.exit_status(), 0);
  EXPECT_EQ(accurate.err, "");
  EXPECT_EQ(json_field(accurate.out, "moment"), "\"accurate\"");
  EXPECT_EQ(json_field(accurate.out, "out_of_range"), "0");
  const std::vector<scan_row> accurate_rows = parse_json_rows(accurate.out);
  ASSERT_FALSE(accurate_rows.empty());
  EXPECT_EQ(accurate_rows.back().slot, 83u);
  for (const scan_row& row : accurate_rows) EXPECT_GE(row.values[1], -1e-12) << "slot " << row.slot;

  ASSERT_EQ(strict.exit_status(), 0);
  EXPECT_EQ(strict.err,
            "vpexplore: warning: 4860000 points had vp outside the 1000 slots and were not stored: the strict moment "
            "is ill-conditioned where a and b are close, so on fine grids its vp and s are wrong and so is this "
            "listing; --moment accurate avoids it\n");
  EXPECT_EQ(json_field(strict.out, "moment"), "\"strict\"");
  EXPECT_EQ(json_field(strict.out, "out_of_range"), "4860000");
  const std::vector<scan_row> strict_rows = parse_json_rows(strict.out);
  ASSERT_FALSE(strict_rows.empty());
  EXPECT_EQ(strict_rows.back().slot, 166u);
  const auto negative = [](const scan_row& row) { return row.values[1] < -1e-12; };
  EXPECT_EQ(std::count_if(strict_rows.begin(), strict_rows.end(), negative), 50);
}

}  // namespace

}  // namespace vpscan
