// vpexplore scan: the same records as the literal sweep in every format, independent of the thread
// count, with the progress bar only where asked for; on the default grid the programs' committed
// listings, and on a finer grid, where only the accurate moment keeps every point inside the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>

#include "explorer/scan_command.hpp"
#include "io/export_json.hpp"
#include "io/listing.hpp"
#include "sweep/reference_sweep.hpp"
#include "tests/support/explorer_support.hpp"
#include "tests/support/terminal.hpp"

namespace vpscan {

namespace {

std::vector<double> expected_listing_values(const s_vp_tp& r) {
  return {r.vp, r.s, r.a[0], r.a[1], r.b[0], r.b[1], r.beta[0], r.beta[1], r.gamma[0], r.gamma[1]};
}

// The rows equal the occupied slots of `expected`, number for number, bit for bit.
void expect_rows_match(const std::vector<scan_row>& rows, const sweep_result& expected) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < expected.table.size(); ++k) {
    const s_vp_tp* record = expected.table.at(k);
    if (record == nullptr) continue;
    ASSERT_LT(i, rows.size());
    EXPECT_EQ(rows[i].slot, k);
    const std::vector<double> want = expected_listing_values(*record);
    ASSERT_EQ(rows[i].values.size(), want.size());
    for (std::size_t j = 0; j < want.size(); ++j) {
      EXPECT_EQ(bits(rows[i].values[j]), bits(want[j])) << "slot " << k << " column " << j + 1;
    }
    ++i;
  }
  EXPECT_EQ(i, rows.size());
}

struct small_grid {
  sweep_settings settings;
  std::vector<std::string> args;
};

const small_grid small_grids[] = {
    {uniform_settings(12, 1000), {"--points", "12"}},
    {uniform_settings(9, 500, true), {"--points", "9", "--slots", "500", "--pairing", "crossed"}},
    {uniform_settings(5, 1), {"--points", "5", "--slots", "1"}},
    {uniform_settings(12, 1000, false, moment_mode::strict), {"--points", "12", "--moment", "strict"}},
    {uniform_settings(12, 1000, false, moment_mode::accurate), {"--points", "12", "--moment", "accurate"}},
    {uniform_settings(9, 500, true, moment_mode::accurate),
     {"--moment", "accurate", "--points", "9", "--slots", "500", "--pairing", "crossed"}},
};

std::vector<std::string> scan_args(const std::vector<std::string>& extra) {
  std::vector<std::string> args{"scan", "--threads", "2"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(ExplorerScan, EveryFormatCarriesTheLiteralSweepsRecords) {
  for (const small_grid& grid : small_grids) {
    SCOPED_TRACE(::testing::PrintToString(grid.args));
    const sweep_result expected = reference_sweep(grid.settings, nullptr);
    std::ostringstream listing;
    write_listing(listing, expected.table);

    std::vector<std::string> args = scan_args(grid.args);
    const child_result tsv = vpexplore(args);
    EXPECT_EQ(tsv.exit_status(), 0);
    EXPECT_EQ(tsv.err, "");
    EXPECT_EQ(tsv.out, listing.str());

    args.insert(args.end(), {"--format", "csv"});
    const child_result csv = vpexplore(args);
    EXPECT_EQ(csv.exit_status(), 0);
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "slot,vp,s,a_0,a_1,b_0,b_1,beta_0,beta_1,gamma_0,gamma_1");
    expect_rows_match(parse_csv(csv.out), expected);

    args.back() = "json";
    const child_result json = vpexplore(args);
    EXPECT_EQ(json.exit_status(), 0);
    const auto fields = parse_flat_json(json.out);
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ(fields[0], std::make_pair(std::string("points"), std::to_string(grid.settings.axes[0].count)));
    EXPECT_EQ(fields[1], std::make_pair(std::string("slots"), std::to_string(grid.settings.slots)));
    EXPECT_EQ(fields[2], std::make_pair(std::string("pairing"),
                                        std::string(grid.settings.crossed ? "\"crossed\"" : "\"direct\"")));
    EXPECT_EQ(fields[3], std::make_pair(std::string("moment"),
                                        std::string(grid.settings.moment == moment_mode::accurate ? "\"accurate\""
                                                                                                  : "\"strict\"")));
    EXPECT_EQ(fields[4], std::make_pair(std::string("out_of_range"), std::string("0")));
    const auto rows = std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.first == "rows"; });
    ASSERT_NE(rows, fields.end());
    EXPECT_EQ(fields[5].first, "axes");
    const auto at = static_cast<std::size_t>(rows - fields.begin()) + 1;
    const std::vector<std::string> keys{"slot", "vp",     "s",      "a_0",     "a_1",    "b_0",
                                        "b_1",  "beta_0", "beta_1", "gamma_0", "gamma_1"};
    for (std::size_t i = 0; i < keys.size() && at + i < fields.size(); ++i) EXPECT_EQ(fields[at + i].first, keys[i]);
    expect_rows_match(parse_json_rows(json.out), expected);
  }
}

// Zoomed scans through the command line: the listing of the literal sweep of the same settings, and
// a JSON description that names every axis, the window, slots, pairing and moment.
struct zoomed_grid {
  std::vector<std::string> args;
  std::array<axis_range, axis_count> axes;
  std::size_t slots;
  double vp_lo, vp_hi;
  bool crossed;
  moment_mode moment;
};

const zoomed_grid zoomed_grids[] = {
    {{"--points", "6", "--axis", "a_0=0:0.1:4", "--axis", "gamma_0=0.5", "--vp-range", "0.02:0.0834", "--slots", "50"},
     {{{0.0, 0.1, 4}, {0.0, 1.0, 6}, {0.0, 1.0, 6}, {0.0, 1.0, 6}, {0.5, 0.5, 1}}},
     50,
     0.02,
     0.0834,
     false,
     moment_mode::strict},
    {{"--points", "5", "--axis", "b_0=0.2:0.3:3", "--axis", "beta_1=0.9:1", "--axis", "b_0=0:0.2:4", "--pairing",
      "crossed", "--moment", "accurate"},
     {{{0.0, 1.0, 5}, {0.0, 0.2, 4}, {0.0, 1.0, 5}, {0.9, 1.0, 5}, {0.0, 1.0, 5}}},
     1000,
     0.0,
     1.0,
     true,
     moment_mode::accurate},
    {{"--axis", "a_0=0:1:3", "--axis", "b_0=0.25", "--axis", "beta_0=0:1:7", "--axis", "beta_1=1", "--axis",
      "gamma_0=0.2:0.8:11", "--slots", "200", "--vp-range", "0:0.0834"},
     {{{0.0, 1.0, 3}, {0.25, 0.25, 1}, {0.0, 1.0, 7}, {1.0, 1.0, 1}, {0.2, 0.8, 11}}},
     200,
     0.0,
     0.0834,
     false,
     moment_mode::strict},
};

TEST(ExplorerScan, ZoomedScansCarryTheLiteralSweepAndDescribeIt) {
  for (const zoomed_grid& grid : zoomed_grids) {
    SCOPED_TRACE(::testing::PrintToString(grid.args));
    sweep_settings settings;
    settings.axes = grid.axes;
    settings.slots = grid.slots;
    settings.vp_lo = grid.vp_lo, settings.vp_hi = grid.vp_hi;
    settings.crossed = grid.crossed;
    settings.moment = grid.moment;
    const sweep_result expected = reference_sweep(settings, nullptr);
    std::ostringstream listing;
    write_listing(listing, expected.table);

    std::vector<std::string> args = scan_args(grid.args);
    const child_result tsv = vpexplore(args);
    EXPECT_EQ(tsv.exit_status(), 0);
    EXPECT_EQ(tsv.err, "") << "points outside a window of the user's are no warning";
    EXPECT_EQ(tsv.out, listing.str());

    args.insert(args.end(), {"--format", "json"});
    const child_result json = vpexplore(args);
    EXPECT_EQ(json.exit_status(), 0);
    std::ostringstream head;
    export_json(head, settings, sweep_result{slot_table(settings.slots), expected.out_of_range});
    const std::string described = head.str().substr(0, head.str().find("\"rows\""));
    EXPECT_EQ(json.out.substr(0, described.size()), described);
    EXPECT_EQ(json.out.find("\"points\""), std::string::npos) << "no single count per axis";
    expect_rows_match(parse_json_rows(json.out), expected);
  }
}

TEST(ExplorerScan, PointsOutsideAUsersWindowAreCountedPlainlyOnATerminal) {
  sweep_settings window = uniform_settings(10, 100);
  window.vp_lo = 0.02, window.vp_hi = 0.06;
  std::ostringstream terminal, pipe, none;
  report_out_of_range(terminal, 123, window, true);
  EXPECT_EQ(terminal.str(), "vpexplore: 123 points had vp outside the window 0.02:0.06 and were not stored\n");
  report_out_of_range(pipe, 123, window, false);
  report_out_of_range(none, 0, window, true);
  EXPECT_EQ(pipe.str() + none.str(), "");
  // The default window keeps the warning, terminal or not.
  for (const bool on_terminal : {false, true}) {
    std::ostringstream warning;
    report_out_of_range(warning, 7, uniform_settings(10, 100, false, moment_mode::accurate), on_terminal);
    EXPECT_EQ(warning.str(), "vpexplore: warning: 7 points had vp outside the 100 slots and were not stored\n");
  }
  // One of each is said in the singular.
  std::ostringstream one_point, one_slot;
  report_out_of_range(one_point, 1, window, true);
  report_out_of_range(one_slot, 1, uniform_settings(10, 1, false, moment_mode::accurate), false);
  EXPECT_EQ(one_point.str() + one_slot.str(),
            "vpexplore: 1 point had vp outside the window 0.02:0.06 and was not stored\n"
            "vpexplore: warning: 1 point had vp outside the 1 slot and was not stored\n");
}

TEST(ExplorerScan, MidSizeGridIsTheSameOnOneTwoAndSevenThreads) {
  const auto run = [](const char* threads) {
    return vpexplore({"scan", "--points", "40", "--slots", "500", "--format", "csv", "--threads", threads});
  };
  auto one = std::async(std::launch::async, run, "1");
  auto two = std::async(std::launch::async, run, "2");
  auto seven = std::async(std::launch::async, run, "7");
  const child_result single = one.get();
  EXPECT_EQ(single.exit_status(), 0);
  EXPECT_GT(parse_csv(single.out).size(), 10u);
  EXPECT_EQ(two.get().out, single.out);
  EXPECT_EQ(seven.get().out, single.out);
}

// Under a 2 GiB address-space cap with 8 MiB stacks, 1024 threads cannot all start: the scan and the
// frontier run on the threads the system gives and print what two threads print.
TEST(ExplorerScan, ThreadsTheSystemRefusesLeaveTheJobOnThoseItHas) {
  // AddressSanitizer cannot start under an address-space limit (it reserves terabytes of shadow).
  if (std::getenv("VPSCAN_SANITIZED") != nullptr) GTEST_SKIP() << "no address-space limit under the sanitizers";
  const std::vector<std::string> commands[] = {
      {"scan", "--points", "30", "--slots", "300"},
      {"frontier", "--slots", "2000", "--tolerance", "1", "--max-boxes", "10"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(::testing::PrintToString(command));
    const child_result two = vpexplore(with(command, {"--threads", "2"}));
    ASSERT_EQ(two.exit_status(), 0) << two.err;
    child_options capped;
    capped.address_space_limit = 2LL << 30;
    const child_result many = vpexplore(with(command, {"--threads", "1024"}), capped);
    EXPECT_EQ(many.exit_status(), 0) << describe_wait_status(many.wait_status) << many.err;
    EXPECT_EQ(many.err, "");
    EXPECT_EQ(many.out, two.out);
  }
}

// A scan costs memory in proportion to the slots it fills, not the slots it reaches: a dense table
// of 10^7 slots took 1.5 GB, and a table by the page 90 MB for 15604 winners one to a page of best s
// (the window 0:0.09 of 10^7 slots at 20 points, a listing of 1.5 MB). Its threads share one table
// (15073 winners in 10^7 slots took 155 MB on 8 threads with a table each). One that cannot fit in
// what the process may take is refused at once, with the amount.
TEST(ExplorerScan, MemoryFollowsTheSlotsUsedAndWhatCannotFitIsRefused) {
  // AddressSanitizer reserves terabytes of shadow address space at start, and its allocator keeps
  // memory of its own: neither an address-space limit nor a resident-set bound means anything there.
  if (std::getenv("VPSCAN_SANITIZED") != nullptr) GTEST_SKIP() << "memory is the sanitizers' own under them";
  const struct {
    std::vector<std::string> args;
    long long address_space;  // RLIMIT_AS of the child, or -1
    int status;
    std::string error;  // standard error
    long max_rss_mib;   // peak resident set at most
  } cases[] = {
      {{"scan", "--points", "2", "--slots", "10000000", "--threads", "1"}, -1, 0, "", 64},
      {{"scan", "--points", "6", "--slots", "3000000", "--threads", "3", "--format", "csv"}, -1, 0, "", 64},
      {{"scan", "--points", "20", "--slots", "10000000", "--threads", "8"}, -1, 0, "", 64},
      {{"scan", "--vp-range", "0:0.09", "--points", "20", "--slots", "10000000", "--threads", "2"}, -1, 0, "", 40},
      {{"scan", "--points", "2", "--slots", "100000000", "--threads", "1"}, 1LL << 30, 0, "", 64},
      {{"scan", "--points", "2", "--slots", "100000000", "--threads", "1"},
       128LL << 20,
       2,
       "vpexplore: the scan needs about 0.207 GiB of address space, more than the limit of 0.125 GiB\n",
       64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    child_options options;
    options.address_space_limit = c.address_space;
    const child_result run = vpexplore(c.args, options);
    EXPECT_EQ(run.exit_status(), c.status) << describe_wait_status(run.wait_status) << run.err;
    EXPECT_EQ(run.err, c.error);
    EXPECT_LE(run.max_rss_kib, c.max_rss_mib << 10);
    EXPECT_EQ(run.out.empty(), c.status != 0);
  }
}

TEST(ExplorerScan, ProgressBarOnlyWhenAskedForOrOnATerminal) {
  // Standard error is a pipe here, so auto draws nothing, and always writes log lines, not a bar.
  for (const char* mode : {"auto", "never"}) {
    const child_result quiet = vpexplore({"scan", "--points", "6", "--progress", mode});
    EXPECT_EQ(quiet.exit_status(), 0);
    EXPECT_EQ(quiet.err, "") << mode;
  }
  const child_result logged = vpexplore({"scan", "--points", "6", "--progress", "always"});
  EXPECT_EQ(logged.exit_status(), 0);
  EXPECT_EQ(logged.err.rfind("vpexplore: scan starts: 6 points per axis", 0), 0u) << logged.err;
  EXPECT_EQ(logged.err.find('\r'), std::string::npos) << logged.err;
  // On a terminal, a bar: cleared by an escape sequence, or on a dumb terminal blanked over without
  // one; then the summary.
  for (const char* term : {"TERM=xterm", "TERM=dumb"}) {
    SCOPED_TRACE(term);
    const terminal tty(100);
    ASSERT_FALSE(tty.path().empty());
    child_options options;
    options.environment = inherited_environment_with(term);
    options.stderr_path = tty.path();
    const child_result shown = vpexplore({"scan", "--points", "6", "--progress", "always"}, options);
    EXPECT_EQ(shown.exit_status(), 0);
    EXPECT_EQ(shown.out, vpexplore({"scan", "--points", "6"}).out);
    const std::string said = tty.written();
    EXPECT_NE(said.find("points/s"), std::string::npos) << said;
    EXPECT_EQ(said.find('\033') != std::string::npos, std::string(term) == "TERM=xterm") << said;
    EXPECT_NE(said.find("vpexplore: swept 6^5 = 7.78e+03 points in "), std::string::npos) << said;
    EXPECT_EQ(said.find("scan starts"), std::string::npos) << "a bar has no first line of settings";
  }
}

TEST(ExplorerScan, OutOfRangeCountGoesToTheWarningAndTheJson) {
  std::ostringstream warning;
  warn_out_of_range(warning, 123, 1000, moment_mode::strict);
  EXPECT_EQ(warning.str(),
            "vpexplore: warning: 123 points had vp outside the 1000 slots and were not stored: the strict moment is "
            "ill-conditioned where a and b are close, so on fine grids its vp and s are wrong and so is this listing; "
            "--moment accurate avoids it\n");
  std::ostringstream accurate;
  warn_out_of_range(accurate, 5, 1000, moment_mode::accurate);
  EXPECT_EQ(accurate.str(), "vpexplore: warning: 5 points had vp outside the 1000 slots and were not stored\n");
  std::ostringstream none;
  warn_out_of_range(none, 0, 1000);
  EXPECT_EQ(none.str(), "");

  const sweep_result empty{slot_table(7), 123};
  std::ostringstream json;
  EXPECT_EQ(export_json(json, uniform_settings(3, 7, true), empty), "");
  EXPECT_EQ(
      json.str(),
      "{\n  \"points\": 3,\n  \"slots\": 7,\n  \"pairing\": \"crossed\",\n  \"moment\": \"strict\",\n"
      "  \"out_of_range\": 123,\n  \"axes\": {\n"
      "    \"a_0\": {\"lo\": 0, \"hi\": 1, \"count\": 3},\n    \"b_0\": {\"lo\": 0, \"hi\": 1, \"count\": 3},\n"
      "    \"beta_0\": {\"lo\": 0, \"hi\": 1, \"count\": 3},\n    \"beta_1\": {\"lo\": 0, \"hi\": 1, \"count\": 3},\n"
      "    \"gamma_0\": {\"lo\": 0, \"hi\": 1, \"count\": 3}\n  },\n"
      "  \"vp_range\": {\"lo\": 0, \"hi\": 1},\n  \"rows\": []\n}\n");
}

// ---- the default grid, against the programs' committed listings ----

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
