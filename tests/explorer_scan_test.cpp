// vpexplore scan: the same records as the literal sweep in every format, independent of the thread
// count, with the progress bar only where asked for.

#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "driver/listing.hpp"
#include "driver/reference_sweep.hpp"
#include "explorer/export_json.hpp"
#include "explorer/scan_command.hpp"
#include "tests/explorer_support.hpp"

namespace {

// Holds the output of vpexplore scan against reference_sweep, which runs in the test process on
// the same settings. Each entry of small_grids pairs those settings with the matching arguments;
// the tsv text must equal write_listing's, while csv and json are parsed and go through
// expect_rows_match, which relies on the vp-first column order given here. The other tests compare
// runs with different thread counts, look at the progress bar on standard error, and call the
// warning and json writers directly with a made-up out-of-range count.
std::vector<double> listing_values(const s_vp_tp& r) {
  return {r.vp, r.s, r.a[0], r.a[1], r.b[0], r.b[1], r.beta[0], r.beta[1], r.gamma[0], r.gamma[1]};
}

// The rows equal the occupied slots of `expected`, number for number, bit for bit.
void expect_rows_match(const std::vector<scan_row>& rows, const sweep_result& expected) {
  // k walks the table's slots and i the printed rows; i moves on only at an occupied slot. With
  // slots 0 and 3 filled, rows[0] must name slot 0 and rows[1] slot 3.
  std::size_t i = 0;
  for (std::size_t k = 0; k < expected.table.size(); ++k) {
    const s_vp_tp* record = expected.table.at(k);
    if (record == nullptr) continue;
    // Guards the indexing when the output has too few rows. A failed ASSERT leaves only this
    // function, so the calling test carries on with its next check.
    ASSERT_LT(i, rows.size());
    EXPECT_EQ(rows[i].slot, k);
    const std::vector<double> want = listing_values(*record);
    ASSERT_EQ(rows[i].values.size(), want.size());
    for (std::size_t j = 0; j < want.size(); ++j) {
      EXPECT_EQ(bits(rows[i].values[j]), bits(want[j])) << "slot " << k << " column " << j + 1;
    }
    ++i;
  }
  // Catches surplus rows, which the loop over the table never looks at.
  EXPECT_EQ(i, rows.size());
}

// settings drives the reference sweep and args the child. Nothing derives one from the other, so
// both must be edited together.
struct small_grid {
  sweep_settings settings;
  std::vector<std::string> args;
};

// The first entry names neither slots, pairing nor moment, so it also pins the command's defaults:
// 1000 slots, direct and strict. The one-slot grid is the smallest table, and the last entry puts
// --moment first to vary the argument order.
const small_grid small_grids[] = {
    {uniform_settings(12, 1000), {"--points", "12"}},
    {uniform_settings(9, 500, true), {"--points", "9", "--slots", "500", "--pairing", "crossed"}},
    {uniform_settings(5, 1), {"--points", "5", "--slots", "1"}},
    {uniform_settings(12, 1000, false, moment_mode::strict), {"--points", "12", "--moment", "strict"}},
    {uniform_settings(12, 1000, false, moment_mode::accurate), {"--points", "12", "--moment", "accurate"}},
    {uniform_settings(9, 500, true, moment_mode::accurate),
     {"--moment", "accurate", "--points", "9", "--slots", "500", "--pairing", "crossed"}},
};

// Two threads are requested for every grid, so the single reference is compared with a
// multi-threaded run.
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

    // The format value must stay the last argument, since the json run below overwrites it through
    // args.back().
    args.insert(args.end(), {"--format", "csv"});
    const child_result csv = vpexplore(args);
    EXPECT_EQ(csv.exit_status(), 0);
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "slot,vp,s,a_0,a_1,b_0,b_1,beta_0,beta_1,gamma_0,gamma_1");
    expect_rows_match(parse_csv(csv.out), expected);

    args.back() = "json";
    const child_result json = vpexplore(args);
    EXPECT_EQ(json.exit_status(), 0);
    const auto fields = parse_flat_json(json.out);
    // The checks below index fields 0 to 5 directly, so a shorter result has to stop the test
    // here.
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ(fields[0], std::make_pair(std::string("points"), std::to_string(grid.settings.axes[0].count)));
    EXPECT_EQ(fields[1], std::make_pair(std::string("slots"), std::to_string(grid.settings.slots)));
    // parse_flat_json hands values back as raw text, so strings keep their quotes and the expected
    // text needs them as well.
    EXPECT_EQ(fields[2], std::make_pair(std::string("pairing"),
                                        std::string(grid.settings.crossed ? "\"crossed\"" : "\"direct\"")));
    EXPECT_EQ(fields[3], std::make_pair(std::string("moment"),
                                        std::string(grid.settings.moment == moment_mode::accurate ? "\"accurate\""
                                                                                                  : "\"strict\"")));
    EXPECT_EQ(fields[4], std::make_pair(std::string("out_of_range"), std::string("0")));
    EXPECT_EQ(fields[5].first, "rows");
    const std::vector<std::string> keys{"slot", "vp",     "s",      "a_0",     "a_1",    "b_0",
                                        "b_1",  "beta_0", "beta_1", "gamma_0", "gamma_1"};
    // The flat parse runs on into the rows, so the first row's keys follow directly after "rows",
    // from field 6 on. The second bound keeps the loop inside the list when there are fewer keys.
    for (std::size_t i = 0; i < keys.size() && 6 + i < fields.size(); ++i) EXPECT_EQ(fields[6 + i].first, keys[i]);
    expect_rows_match(parse_json_rows(json.out), expected);
  }
}

TEST(ExplorerScan, MidSizeGridIsTheSameOnOneTwoAndSevenThreads) {
  const auto run = [](const char* threads) {
    return vpexplore({"scan", "--points", "40", "--slots", "500", "--format", "csv", "--threads", threads});
  };
  // The three children run at the same time. Each future gives up its result once, so the first is
  // stored in single and used for both comparisons.
  auto one = std::async(std::launch::async, run, "1");
  auto two = std::async(std::launch::async, run, "2");
  auto seven = std::async(std::launch::async, run, "7");
  const child_result single = one.get();
  EXPECT_EQ(single.exit_status(), 0);
  // Makes sure the comparison covers a listing with real content, since three empty outputs would
  // also be equal.
  EXPECT_GT(parse_csv(single.out).size(), 10u);
  EXPECT_EQ(two.get().out, single.out);
  EXPECT_EQ(seven.get().out, single.out);
}

TEST(ExplorerScan, ProgressBarOnlyWhenAskedForOrOnATerminal) {
  // Standard error is a pipe here, so auto draws nothing.
  for (const char* mode : {"auto", "never"}) {
    const child_result quiet = vpexplore({"scan", "--points", "6", "--progress", mode});
    EXPECT_EQ(quiet.exit_status(), 0);
    EXPECT_EQ(quiet.err, "") << mode;
  }
  child_options xterm;
  // TERM is set explicitly so that the expected escape sequences do not depend on the terminal the
  // tests are started from.
  xterm.environment = inherited_environment_with("TERM=xterm");
  const child_result shown = vpexplore({"scan", "--points", "6", "--progress", "always"}, xterm);
  EXPECT_EQ(shown.exit_status(), 0);
  EXPECT_EQ(shown.err.front(), '\r');
  EXPECT_NE(shown.err.find("points/s"), std::string::npos);
  // The carriage return moves to the start of the line and the escape sequence erases from there
  // to its end.
  EXPECT_TRUE(shown.err.ends_with("\r\033[K")) << "the bar is cleared at the end";
  EXPECT_EQ(shown.err.find('\n'), std::string::npos) << "no summary line when standard error is no terminal";
  // Drawing the bar must leave standard output untouched, byte for byte.
  EXPECT_EQ(shown.out, vpexplore({"scan", "--points", "6"}).out);
  // A dumb terminal gets no escape sequence: the line is blanked over and the cursor brought back.
  child_options dumb;
  dumb.environment = inherited_environment_with("TERM=dumb");
  const child_result plain = vpexplore({"scan", "--points", "6", "--progress", "always"}, dumb);
  EXPECT_EQ(plain.exit_status(), 0);
  EXPECT_NE(plain.err.find("points/s"), std::string::npos);
  EXPECT_EQ(plain.err.find('\033'), std::string::npos);
  EXPECT_TRUE(plain.err.ends_with(" \r")) << "the bar is blanked at the end";
}

TEST(ExplorerScan, OutOfRangeCountGoesToTheWarningAndTheJson) {
  std::ostringstream warning;
  warn_out_of_range(warning, 123, 1000);
  EXPECT_EQ(warning.str(), "vpexplore: warning: 123 points had vp outside the 1000 slots and were not stored\n");
  std::ostringstream none;
  // A count of zero must write nothing at all, not a warning about 0 points.
  warn_out_of_range(none, 0, 1000);
  EXPECT_EQ(none.str(), "");

  // A table of seven empty slots with a nonzero count shows that the json reports out_of_range
  // even when there are no rows, and that rows is then written as an empty array.
  const sweep_result empty{slot_table(7), 123};
  std::ostringstream json;
  EXPECT_EQ(export_json(json, uniform_settings(3, 7, true), empty), 0);
  EXPECT_EQ(json.str(),
            "{\n  \"points\": 3,\n  \"slots\": 7,\n  \"pairing\": \"crossed\",\n  \"moment\": \"strict\",\n"
            "  \"out_of_range\": 123,\n  \"rows\": []\n}\n");
}

}  // namespace
