// vpexplore scan on the default grid against the programs' committed listings.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/explorer_support.hpp"

namespace {

void expect_listing(const std::vector<std::string>& args, const char* golden_name) {
  const std::filesystem::path golden = std::filesystem::path(VPSCAN_SOURCE_DIR) / "tests" / "golden" / golden_name;
  ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
  const process_result scan = vpexplore(args);
  EXPECT_EQ(scan.exit_status, 0);
  EXPECT_EQ(scan.err, "");
  EXPECT_EQ(scan.out, read_file(golden));
}

TEST(ExplorerPrograms, DefaultsGiveVpscansListing) { expect_listing({"scan"}, "vpscan.tsv"); }

TEST(ExplorerPrograms, CrossedPairingGivesVpscanCrossedsListing) {
  expect_listing({"scan", "--pairing", "crossed"}, "vpscan_crossed.tsv");
}

}  // namespace
