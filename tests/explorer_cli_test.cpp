// vpexplore's command line: every bad input ends with one line naming the option and the problem,
// a usage hint, exit status 2 and nothing written; --help and --version succeed.

#include <gtest/gtest.h>

#include "tests/explorer_support.hpp"

namespace {

struct bad_input {
  std::vector<std::string> args;
  std::string message;  // the first line of standard error
};

const char* const scan_hint = "Run 'vpexplore scan --help' for more information.";
const char* const point_hint = "Run 'vpexplore point --help' for more information.";
const char* const plot_hint = "Run 'vpexplore plot --help' for more information.";
const char* const top_hint = "Run 'vpexplore --help' for more information.";

const bad_input bad_inputs[] = {
    {{}, "vpexplore: a subcommand is required (scan, point, plot or frontier)"},
    {{"draw"}, "vpexplore: unknown subcommand 'draw' (scan, point, plot or frontier)"},
    {{"--bogus"}, "vpexplore: The following argument was not expected: --bogus"},
    {{"scan", "--bogus"}, "vpexplore: The following argument was not expected: --bogus"},
    {{"scan", "extra"}, "vpexplore: The following argument was not expected: extra"},
    {{"scan", "--points", "abc"}, "vpexplore: --points: 'abc' is not a whole number"},
    {{"scan", "--points", ""}, "vpexplore: --points: empty value, expected a whole number"},
    {{"scan", "--points", "1e400"}, "vpexplore: --points: '1e400' is not a whole number"},
    {{"scan", "--points", "-3"}, "vpexplore: --points: -3 is below the minimum 2"},
    {{"scan", "--points", "2.5"}, "vpexplore: --points: '2.5' is not a whole number"},
    {{"scan", "--points", " 5"}, "vpexplore: --points: ' 5' is not a whole number"},
    {{"scan", "--points", "1"}, "vpexplore: --points: 1 is below the minimum 2"},
    {{"scan", "--points", "100001"}, "vpexplore: --points: 100001 is above the maximum 100000"},
    {{"scan", "--points", "18446744073709551618"},
     "vpexplore: --points: 18446744073709551618 is above the maximum 100000"},
    {{"scan", "--points"}, "vpexplore: --points: 1 required N missing"},
    {{"scan", "--slots", "0"}, "vpexplore: --slots: 0 is below the minimum 1"},
    {{"scan", "--slots", "100000001"}, "vpexplore: --slots: 100000001 is above the maximum 100000000"},
    {{"scan", "--slots=0x10"}, "vpexplore: --slots: '0x10' is not a whole number"},
    {{"scan", "--threads", "0"}, "vpexplore: --threads: 0 is below the minimum 1"},
    {{"scan", "--threads", "4294967297"}, "vpexplore: --threads: 4294967297 is above the maximum 1024"},
    {{"scan", "--pairing", "both"}, "vpexplore: --pairing: 'both' is not one of direct, crossed"},
    {{"scan", "--format", "xml"}, "vpexplore: --format: 'xml' is not one of tsv, csv, json"},
    {{"scan", "--progress", "sometimes"}, "vpexplore: --progress: 'sometimes' is not one of auto, always, never"},
    {{"scan", "--moment", "exact"}, "vpexplore: --moment: 'exact' is not one of strict, accurate"},
    {{"scan", "--moment", "Accurate"}, "vpexplore: --moment: 'Accurate' is not one of strict, accurate"},
    {{"scan", "--plot"}, "vpexplore: --plot: 1 required FILE missing"},
    {{"point", "0", "0", "0", "0"}, "vpexplore: GAMMA0 is required"},
    {{"point", "0", "0", "0", "0", "0", "0"}, "vpexplore: The following argument was not expected: 0"},
    {{"point", "abc", "0", "0", "0", "0"}, "vpexplore: A0: 'abc' is not a number"},
    {{"point", "0", "", "0", "0", "0"}, "vpexplore: B0: empty value, expected a number in [0, 1]"},
    {{"point", "0", "0", "1e400", "0", "0"}, "vpexplore: BETA0: '1e400' is beyond the range of a double"},
    {{"point", "0", "0", "0", "1.0000000000000002", "0"}, "vpexplore: BETA1: 1.0000000000000002 is outside [0, 1]"},
    {{"point", "0", "0", "0", "0", "-0.5"}, "vpexplore: GAMMA0: -0.5 is outside [0, 1]"},
    {{"point", "0", "0", "0", "0", "nan"}, "vpexplore: GAMMA0: 'nan' is not a number in [0, 1]"},
    {{"point", "inf", "0", "0", "0", "0"}, "vpexplore: A0: inf is outside [0, 1]"},
    {{"point", "0", "0", "0", "0", "0", "--format", "csv"}, "vpexplore: --format: 'csv' is not one of tsv, json"},
    {{"point", "0", "0", "0", "0", "0", "--moment", ""}, "vpexplore: --moment: '' is not one of strict, accurate"},
    {{"point", "0", "0", "0", "0", "0", "--plot=p.png"},
     "vpexplore: The following argument was not expected: --plot=p.png"},
    {{"plot"}, "vpexplore: LISTING is required"},
    {{"plot", "-o", "p.png"}, "vpexplore: LISTING is required"},
    {{"plot", "a.tsv"}, "vpexplore: --output is required"},
    {{"plot", "a.tsv", "-o"}, "vpexplore: --output: 1 required FILE missing"},
    {{"plot", "a.tsv", "-o", "p.png", "--bogus"}, "vpexplore: The following argument was not expected: --bogus"},
    {{"plot", "a.tsv", "-o", "p.png", "--title"}, "vpexplore: --title: 1 required T missing"},
    {{"plot", "a.tsv", "-o", "p.png", "--size", "900"},
     "vpexplore: --size: '900' is not WIDTHxHEIGHT with each side 16 to 10000"},
    {{"plot", "a.tsv", "-o", "p.png", "--size", "15x600"},
     "vpexplore: --size: '15x600' is not WIDTHxHEIGHT with each side 16 to 10000"},
    {{"plot", "a.tsv", "-o", "p.png", "--size", "900x10001"},
     "vpexplore: --size: '900x10001' is not WIDTHxHEIGHT with each side 16 to 10000"},
};

std::string hint_for(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "scan") return scan_hint;
  if (!args.empty() && args[0] == "point") return point_hint;
  if (!args.empty() && args[0] == "plot") return plot_hint;
  return top_hint;
}

TEST(ExplorerCommandLine, BadInputsGiveOneLineAHintAndStatusTwo) {
  for (const bad_input& bad : bad_inputs) {
    std::string shown;
    for (const std::string& arg : bad.args) shown += " '" + arg + "'";
    SCOPED_TRACE("vpexplore" + shown);
    const child_result result = vpexplore(bad.args);
    EXPECT_EQ(result.exit_status(), 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, bad.message + "\n" + hint_for(bad.args) + "\n");
  }
}

TEST(ExplorerCommandLine, BadInputCreatesNoOutputFileAndKeepsAnOldOne) {
  const scratch_folder folder;
  const auto fresh = folder.path() / "fresh.tsv";
  const auto old = folder.path() / "old.tsv";
  write_file(old, "old contents\n");
  EXPECT_EQ(vpexplore({"scan", "--points", "3", "-o", fresh.string(), "--slots", "0"}).exit_status(), 2);
  EXPECT_EQ(vpexplore({"scan", "-o", old.string(), "--threads", "x"}).exit_status(), 2);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"old.tsv"});
  EXPECT_EQ(read_file(old), "old contents\n");
}

TEST(ExplorerCommandLine, HelpShowsTheCapsAndVersionTheProjectVersion) {
  const child_result scan_help = vpexplore({"scan", "--help"});
  EXPECT_EQ(scan_help.exit_status(), 0);
  EXPECT_EQ(scan_help.err, "");
  EXPECT_NE(scan_help.out.find("2 to 100000 "), std::string::npos) << scan_help.out;
  EXPECT_NE(scan_help.out.find("1 to 100000000 "), std::string::npos) << scan_help.out;

  const child_result point_help = vpexplore({"point", "--help"});
  EXPECT_EQ(point_help.exit_status(), 0);
  EXPECT_NE(point_help.out.find("A0 B0 BETA0 BETA1 GAMMA0"), std::string::npos) << point_help.out;
  EXPECT_NE(point_help.out.find("--moment strict|accurate"), std::string::npos) << point_help.out;
  EXPECT_NE(scan_help.out.find("--moment strict|accurate"), std::string::npos) << scan_help.out;
  EXPECT_NE(scan_help.out.find("--plot FILE"), std::string::npos) << scan_help.out;

  const child_result plot_help = vpexplore({"plot", "--help"});
  EXPECT_EQ(plot_help.exit_status(), 0);
  EXPECT_NE(plot_help.out.find("LISTING..."), std::string::npos) << plot_help.out;
  EXPECT_NE(plot_help.out.find("each side 16 to 10000 (default 900x600)"), std::string::npos) << plot_help.out;

  const child_result help = vpexplore({"--help"});
  EXPECT_EQ(help.exit_status(), 0);
  EXPECT_NE(help.out.find("scan"), std::string::npos);
  EXPECT_NE(help.out.find("point"), std::string::npos);
  EXPECT_NE(help.out.find("plot"), std::string::npos);

  const child_result version = vpexplore({"--version"});
  EXPECT_EQ(version.exit_status(), 0);
  EXPECT_EQ(version.out, "vpexplore 1.0.0\n");
}

}  // namespace
