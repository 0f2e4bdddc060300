// vpexplore's command line: every bad input ends with one line naming the option and the problem,
// a usage hint, exit status 2 and nothing written; short forms, repeated options, operands after
// two dashes and negative numbers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/explorer_support.hpp"
#include "tests/support/gnuplot_available.hpp"
#include "tests/support/terminal.hpp"

namespace vpscan {

namespace {

// The usage hint is not stored with the entry. It follows from the first argument through
// hint_for, so an entry holds only what is particular to its input.
struct bad_input {
  std::vector<std::string> args;
  std::string message;  // the first line of standard error
};

// Each hint names the help page closest to the mistake, and the texts are compared whole, closing
// full stop included.
const char* const scan_hint = "Run 'vpexplore scan --help' for more information.";
const char* const point_hint = "Run 'vpexplore point --help' for more information.";
const char* const plot_hint = "Run 'vpexplore plot --help' for more information.";
const char* const top_hint = "Run 'vpexplore --help' for more information.";

// Several values would pass if a conversion wrapped: 18446744073709551618 is 2^64 + 2, which would
// become 2, and 4294967297 is 2^32 + 1, which would become 1. The grid 6309^4 * 6312 is about
// 1.00002e19, just over the cap, while 6309^5 is about 9.995e18 and still under it, so the message
// depends on the one changed axis. The literal "\xc2\x9b" is split from "0" because a hexadecimal
// escape would otherwise take in the digit.
const bad_input bad_inputs[] = {
    {{}, "vpexplore: a subcommand is required (scan, point, plot, frontier or merge)"},
    {{"draw"}, "vpexplore: unknown subcommand 'draw' (scan, point, plot, frontier or merge)"},
    {{"sacn"}, "vpexplore: unknown subcommand 'sacn' (did you mean 'scan'?)"},
    {{"points", "0", "0", "0", "0", "0"}, "vpexplore: unknown subcommand 'points' (did you mean 'point'?)"},
    {{"--"}, "vpexplore: unknown subcommand '--' (scan, point, plot, frontier or merge)"},
    {{"--bogus"}, "vpexplore: unknown option '--bogus'"},
    {{"--versoin"}, "vpexplore: unknown option '--versoin' (did you mean '--version'?)"},
    {{"--points", "5", "scan"}, "vpexplore: unknown option '--points'"},
    // Unknown options: the option named as typed, a close long option suggested.
    {{"scan", "--bogus"}, "vpexplore: unknown option '--bogus'"},
    {{"scan", "--point", "50"}, "vpexplore: unknown option '--point' (did you mean '--points'?)"},
    {{"scan", "50", "--point"}, "vpexplore: unknown option '--point' (did you mean '--points'?)"},
    {{"scan", "--pionts=5"}, "vpexplore: unknown option '--pionts=5' (did you mean '--points'?)"},
    {{"scan", "-points", "5"}, "vpexplore: unknown option '-points' (did you mean '--points'?)"},
    {{"scan", "--thr", "4"}, "vpexplore: unknown option '--thr' (did you mean '--threads'?)"},
    {{"scan", "--pl", "x.png"}, "vpexplore: unknown option '--pl' (did you mean '--plot'?)"},  // a unique prefix
    {{"scan", "--p", "x.png"}, "vpexplore: unknown option '--p'"},                             // --points, --plot, ...
    {{"scan", "--xyz"}, "vpexplore: unknown option '--xyz'"},
    {{"scan", "-x"}, "vpexplore: unknown option '-x'"},
    {{"scan", "-hx"}, "vpexplore: unknown option '-hx'"},
    {{"scan", "--version"}, "vpexplore: unknown option '--version'"},
    // Stray arguments and missing values.
    {{"scan", "extra"}, "vpexplore: unexpected argument 'extra'"},
    {{"scan", "-5"}, "vpexplore: unexpected argument '-5'"},
    {{"scan", "--", "--points"}, "vpexplore: unexpected argument '--points'"},
    {{"scan", "--points"}, "vpexplore: --points needs a value"},
    {{"scan", "--slots", "5", "--plot"}, "vpexplore: --plot needs a value"},
    {{"scan", "-j"}, "vpexplore: -j needs a value"},
    {{"scan", "-o"}, "vpexplore: -o needs a value"},
    // Malformed and out-of-range values, each echoed in single quotes with control bytes escaped.
    {{"scan", "--points", "abc"}, "vpexplore: --points: 'abc' is not a whole number"},
    {{"scan", "--points", ""}, "vpexplore: --points: empty value, expected a whole number"},
    {{"scan", "--points="}, "vpexplore: --points: empty value, expected a whole number"},
    {{"scan", "--points=", "--slots", "5"}, "vpexplore: --points: empty value, expected a whole number"},
    {{"scan", "--points", "1e400"}, "vpexplore: --points: '1e400' is not a whole number"},
    {{"scan", "--points", "-3"}, "vpexplore: --points: '-3' is below the minimum 2"},
    {{"scan", "--points", "2.5"}, "vpexplore: --points: '2.5' is not a whole number"},
    {{"scan", "--points", " 5"}, "vpexplore: --points: ' 5' is not a whole number"},
    {{"scan", "--points", "5\n"}, "vpexplore: --points: '5\\x0a' is not a whole number"},
    {{"scan", "--points", "\x1b[2J\xff"}, "vpexplore: --points: '\\x1b[2J\\xff' is not a whole number"},
    {{"scan", "--points", "1"}, "vpexplore: --points: '1' is below the minimum 2"},
    {{"scan", "--points", "100001"}, "vpexplore: --points: '100001' is above the maximum 100000"},
    {{"scan", "--points", "18446744073709551618"},
     "vpexplore: --points: '18446744073709551618' is above the maximum 100000"},
    {{"scan", "--slots", "0"}, "vpexplore: --slots: '0' is below the minimum 1"},
    {{"scan", "--slots", "100000001"}, "vpexplore: --slots: '100000001' is above the maximum 100000000"},
    {{"scan", "--slots=0x10"}, "vpexplore: --slots: '0x10' is not a whole number"},
    {{"scan", "--threads", "0"}, "vpexplore: --threads: '0' is below the minimum 1"},
    {{"scan", "-j0"}, "vpexplore: --threads: '0' is below the minimum 1"},
    {{"scan", "-j", "4294967297"}, "vpexplore: --threads: '4294967297' is above the maximum 1024"},
    {{"scan", "--pairing", "both"}, "vpexplore: --pairing: 'both' is not one of direct, crossed"},
    {{"scan", "--format", "xml"}, "vpexplore: --format: 'xml' is not one of tsv, csv, json"},
    {{"scan", "--progress", "sometimes"}, "vpexplore: --progress: 'sometimes' is not one of auto, always, log, never"},
    {{"scan", "--moment", "exact"}, "vpexplore: --moment: 'exact' is not one of strict, accurate"},
    {{"scan", "--moment", "Accurate"}, "vpexplore: --moment: 'Accurate' is not one of strict, accurate"},
    // The last of a repeated option is the one checked.
    {{"scan", "--points", "5", "--points", "1"}, "vpexplore: --points: '1' is below the minimum 2"},
    // Empty file names.
    {{"scan", "-o", ""}, "vpexplore: --output: empty file name"},
    {{"scan", "--output="}, "vpexplore: --output: empty file name"},
    {{"scan", "--plot", ""}, "vpexplore: --plot: empty file name"},
    // point: its five numbers, negative ones included, named when wrong.
    {{"point", "0", "0", "0", "0"}, "vpexplore: GAMMA0 is required"},
    {{"point", "0", "0", "0", "0", "0", "0"}, "vpexplore: unexpected argument '0'"},
    {{"point", "0", "0", "0", "0", "0", "--", "-1"}, "vpexplore: unexpected argument '-1'"},
    {{"point", "abc", "0", "0", "0", "0"}, "vpexplore: A0: 'abc' is not a number"},
    {{"point", "-inf", "1", "0.5", "0.5", "0.5"}, "vpexplore: A0: '-inf' is not in [0, 1]"},
    {{"point", "-nan", "1", "0.5", "0.5", "0.5"}, "vpexplore: A0: '-nan' is not in [0, 1]"},
    {{"point", "-0.5", "1", "0.5", "0.5", "0.5"}, "vpexplore: A0: '-0.5' is not in [0, 1]"},
    {{"point", "-1e-3", "1", "0.5", "0.5", "0.5"}, "vpexplore: A0: '-1e-3' is not in [0, 1]"},
    {{"point", "0", "-.5", "0", "0", "0"}, "vpexplore: B0: '-.5' is not in [0, 1]"},
    {{"point", "0", "0", "-INFINITY", "0", "0"}, "vpexplore: BETA0: '-INFINITY' is not in [0, 1]"},
    {{"point", "-5x", "0", "0", "0", "0"}, "vpexplore: A0: '-5x' is not a number"},
    {{"point", "-x", "0", "0", "0", "0", "0"}, "vpexplore: unknown option '-x'"},
    {{"point", "0", "", "0", "0", "0"}, "vpexplore: B0: empty value, expected a number in [0, 1]"},
    {{"point", "0", "0", "1e400", "0", "0"}, "vpexplore: BETA0: '1e400' is beyond the range of a double"},
    {{"point", "0", "0", "0", "1.0000000000000002", "0"}, "vpexplore: BETA1: '1.0000000000000002' is not in [0, 1]"},
    {{"point", "0", "0", "0", "0", "-0.5"}, "vpexplore: GAMMA0: '-0.5' is not in [0, 1]"},
    {{"point", "0", "0", "0", "0", "nan"}, "vpexplore: GAMMA0: 'nan' is not in [0, 1]"},
    {{"point", "inf", "0", "0", "0", "0"}, "vpexplore: A0: 'inf' is not in [0, 1]"},
    {{"point",
      "\xc2\x9b"
      "0",
      "0", "0", "0", "0"},
     "vpexplore: A0: '\\xc2\\x9b0' is not a number"},
    {{"point", "0", "0", "0", "0", "0", "--format", "csv"},
     "vpexplore: --format: 'csv' is not one of tsv, json (csv is for point -)"},
    {{"point", "0", "0", "0", "0", "0", "--moment", ""}, "vpexplore: --moment: '' is not one of strict, accurate"},
    {{"point", "0", "0", "0", "0", "0", "--plot=p.png"}, "vpexplore: unknown option '--plot=p.png'"},
    {{"point", "0", "0", "0", "0", "0", "--formt", "json"},
     "vpexplore: unknown option '--formt' (did you mean '--format'?)"},
    // scan's grid: axes, the vp window and the cap on the grid's size; point - alone.
    {{"scan", "--axis", "x=0:1"}, "vpexplore: --axis: 'x' is not an axis (a_0, b_0, beta_0, beta_1 or gamma_0)"},
    {{"scan", "--axis", "A_0=0:1"}, "vpexplore: --axis: 'A_0' is not an axis (a_0, b_0, beta_0, beta_1 or gamma_0)"},
    {{"scan", "--axis", "a_0"}, "vpexplore: --axis: 'a_0' is not NAME=LO:HI[:N] or NAME=V"},
    {{"scan", "--axis", "a_0="}, "vpexplore: --axis: a_0: empty value, expected a number in [0, 1]"},
    {{"scan", "--axis", "a_0=0.6:0.4"}, "vpexplore: --axis: a_0: LO '0.6' is above HI '0.4'"},
    {{"scan", "--axis", "a_0=0.3:0.3"},
     "vpexplore: --axis: a_0: the range '0.3:0.3' holds one value; fix the axis with a_0=0.3"},
    {{"scan", "--axis", "b_0=0:1.5"}, "vpexplore: --axis: b_0: '1.5' is not in [0, 1]"},
    {{"scan", "--axis", "beta_0=nan"}, "vpexplore: --axis: beta_0: 'nan' is not in [0, 1]"},
    {{"scan", "--axis", "beta_1=0:1:1"}, "vpexplore: --axis: beta_1: N: '1' is below the minimum 2"},
    {{"scan", "--axis", "gamma_0=0:1:100001"}, "vpexplore: --axis: gamma_0: N: '100001' is above the maximum 100000"},
    {{"scan", "--axis", "gamma_0=0:1:2.5"}, "vpexplore: --axis: gamma_0: N: '2.5' is not a whole number"},
    {{"scan", "--axis", "a_0=0:1:2:3"}, "vpexplore: --axis: a_0: '0:1:2:3' is not LO:HI[:N] or V"},
    {{"scan", "--axis"}, "vpexplore: --axis needs a value"},
    {{"scan", "--vp-range", "0.1"}, "vpexplore: --vp-range: '0.1' is not LO:HI"},
    {{"scan", "--vp-range", "0.2:0.1"}, "vpexplore: --vp-range: LO '0.2' is not below HI '0.1'"},
    {{"scan", "--vp-range", "0.1:0.1"}, "vpexplore: --vp-range: LO '0.1' is not below HI '0.1'"},
    {{"scan", "--vp-range", "-0.1:0.1"}, "vpexplore: --vp-range: LO: '-0.1' is not in [0, 1]"},
    {{"scan", "--vp-range", "0:x"}, "vpexplore: --vp-range: HI: 'x' is not a number"},
    {{"scan", "--vp-range", "0.5:0.5000000000001"},
     "vpexplore: --vp-range: '0.5:0.5000000000001' is narrower than 1e-12"},
    {{"scan", "--points", "100000"},
     "vpexplore: the grid of 100000 x 100000 x 100000 x 100000 x 100000 points is above the maximum of "
     "10000000000000000000 points"},
    {{"scan", "--points", "6309", "--axis", "gamma_0=0:1:6312"},
     "vpexplore: the grid of 6309 x 6309 x 6309 x 6309 x 6312 points is above the maximum of "
     "10000000000000000000 points"},
    {{"point", "-", "0"}, "vpexplore: unexpected argument '0'"},
    {{"point", "0", "-"}, "vpexplore: B0: '-' is not a number"},
    // plot
    {{"plot"}, "vpexplore: LISTING is required"},
    {{"plot", "-o", "p.png"}, "vpexplore: LISTING is required"},
    {{"plot", "a.tsv"}, "vpexplore: --output is required"},
    {{"plot", "a.tsv", "-o"}, "vpexplore: -o needs a value"},
    {{"plot", "a.tsv", "-o", ""}, "vpexplore: --output: empty file name"},
    {{"plot", "a.tsv", "-o", "p.png", "--bogus"}, "vpexplore: unknown option '--bogus'"},
    {{"plot", "a.tsv", "-o", "p.png", "--titel", "x"}, "vpexplore: unknown option '--titel' (did you mean '--title'?)"},
    {{"plot", "a.tsv", "-o", "p.png", "--title"}, "vpexplore: --title needs a value"},
    {{"plot", "a.tsv", "-o", "p.png", "--size", "900"},
     "vpexplore: --size: '900' is not WIDTHxHEIGHT with each side 16 to 10000"},
    {{"plot", "a.tsv", "-o", "p.png", "--size", "15x600"},
     "vpexplore: --size: '15x600' is not WIDTHxHEIGHT with each side 16 to 10000"},
    {{"plot", "a.tsv", "-o", "p.png", "--size", "900x10001"},
     "vpexplore: --size: '900x10001' is not WIDTHxHEIGHT with each side 16 to 10000"},
    {{"plot", "a.tsv", "-o", "p.png", "--xrange", "1:0"},
     "vpexplore: --xrange: '1:0' is not LO:HI with two finite numbers, LO below HI"},
    {{"plot", "a.tsv", "-o", "p.png", "--xrange", "0.05"},
     "vpexplore: --xrange: '0.05' is not LO:HI with two finite numbers, LO below HI"},
    {{"plot", "a.tsv", "-o", "p.png", "--yrange", "0:inf"},
     "vpexplore: --yrange: '0:inf' is not LO:HI with two finite numbers, LO below HI"},
    {{"plot", "a.tsv", "-o", "p.png", "--yrange", "0:1:2"},
     "vpexplore: --yrange: '0:1:2' is not LO:HI with two finite numbers, LO below HI"},
    {{"plot", "a.tsv", "-o", "p.png", "--logscale", "x"}, "vpexplore: --logscale: 'x' is not one of y"},
};

// Only the first word decides, and it must match exactly: "sacn", or "--points" placed before
// scan, gets the general hint because no subcommand had been recognised. The emptiness test comes
// first in each condition since args[0] does not exist for the run without arguments.
std::string hint_for(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "scan") return scan_hint;
  if (!args.empty() && args[0] == "point") return point_hint;
  if (!args.empty() && args[0] == "plot") return plot_hint;
  // Any other first word ends here, so an entry for frontier or merge would be expected to show
  // the general hint unless a branch is added above.
  return top_hint;
}

TEST(ExplorerCommandLine, BadInputsGiveOneLineAHintAndStatusTwo) {
  for (const bad_input& bad : bad_inputs) {
    std::string shown;
    // The quotes make empty arguments and ones with leading blanks visible in the trace, which
    // would otherwise be hard to tell apart.
    for (const std::string& arg : bad.args) shown += " '" + arg + "'";
    SCOPED_TRACE("vpexplore" + shown);
    const child_result result = vpexplore(bad.args);
    EXPECT_EQ(result.exit_status(), 2);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a second message, a missing hint or a stray
    // blank line fails as well as a wrong wording.
    EXPECT_EQ(result.err, bad.message + "\n" + hint_for(bad.args) + "\n");
  }
}

TEST(ExplorerCommandLine, BadInputCreatesNoOutputFileAndKeepsAnOldOne) {
  const scratch_folder folder;
  const auto fresh = folder.path() / "fresh.tsv";
  const auto old = folder.path() / "old.tsv";
  write_file(old, "old contents\n");
  // The valid file name stands before the bad option, so a program that opened its output while
  // still reading the arguments would leave fresh.tsv behind.
  EXPECT_EQ(vpexplore({"scan", "--points", "3", "-o", fresh.string(), "--slots", "0"}).exit_status(), 2);
  // The same check for a file that already exists: opening it for writing too early would empty it
  // even though the scan never starts.
  EXPECT_EQ(vpexplore({"scan", "-o", old.string(), "--threads", "x"}).exit_status(), 2);
  // The full list of names is compared, so a leftover temporary file would be noticed too, not
  // just fresh.tsv.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"old.tsv"});
  EXPECT_EQ(read_file(old), "old contents\n");
}

// The scan's closing summary names its thread count, and is written only to a terminal: a scan run
// with standard error on a pseudo-terminal, its summary line and its listing.
std::pair<std::string, std::string> summary_and_listing(const std::vector<std::string>& args) {
  const terminal tty(80);
  // This text stands in for the summary when there is no terminal to write to. The caller compares
  // against the same words to skip the test, so the two must stay alike.
  if (tty.path().empty()) return {"no pseudo-terminal", ""};
  child_options options;
  options.environment = inherited_environment_with("TERM=dumb");
  options.stderr_path = tty.path();
  const child_result run = vpexplore(args, options);
  EXPECT_EQ(run.exit_status(), 0);
  const std::string err = tty.written();
  // Progress output may come before the summary and is cut off. If no summary is found the whole
  // text is returned, so the failed comparison in the caller shows what was written instead.
  const std::size_t summary = err.find("vpexplore: swept ");
  return {summary == std::string::npos ? err : err.substr(summary), run.out};
}

TEST(ExplorerCommandLine, ShortFormsMeanTheLongOnes) {
  for (const char* command : {"scan", "point", "plot"}) {
    // The two help texts are compared with each other and not with a fixed wording, so the help
    // can change without touching this test.
    EXPECT_EQ(vpexplore({command, "-h"}).out, vpexplore({command, "--help"}).out);
    EXPECT_EQ(vpexplore({command, "-h"}).exit_status(), 0);
  }
  EXPECT_EQ(vpexplore({"-h"}).out, vpexplore({"--help"}).out);
  const child_result short_form = vpexplore({"scan", "--points", "4", "--slots", "30", "-j", "2"});
  EXPECT_EQ(short_form.exit_status(), 0);
  EXPECT_EQ(short_form.out, vpexplore({"scan", "--points", "4", "--slots", "30", "--threads", "2"}).out);
  // The joined form -j2 has to be split into option and value; the other two runs pass the value
  // as a word of its own.
  EXPECT_EQ(vpexplore({"scan", "--points", "4", "--slots", "30", "-j2"}).out, short_form.out);
  // The listing does not depend on the thread count; the summary shows the count each form set. Two
  // counts, so that neither can pass by being the default of all cores.
  const std::vector<std::string> scan{"scan", "--points", "4", "--slots", "30", "--progress", "always"};
  for (const auto& [count, forms] : {std::pair{"2", std::vector<std::vector<std::string>>{{"-j", "2"}, {"-j2"}}},
                                     std::pair{"3", std::vector<std::vector<std::string>>{{"-j", "3"}, {"-j3"}}}}) {
    const auto [long_summary, long_listing] = summary_and_listing(with(scan, {"--threads", count}));
    // The checks above need no terminal and have already run, so skipping here loses only the
    // comparison of thread counts.
    if (long_summary == "no pseudo-terminal") GTEST_SKIP() << long_summary;
    // The end of the line is matched because the count comes last; what stands before it is left
    // open.
    EXPECT_TRUE(long_summary.ends_with(std::string(" on ") + count + " threads\n")) << long_summary;
    // short_form ran with two threads, so in the round with three this also compares listings
    // across thread counts.
    EXPECT_EQ(long_listing, short_form.out);
    for (const std::vector<std::string>& form : forms) {
      SCOPED_TRACE(form.front());
      const auto [summary, listing] = summary_and_listing(with(scan, form));
      EXPECT_TRUE(summary.ends_with(std::string(" on ") + count + " threads\n")) << summary;
      EXPECT_EQ(listing, short_form.out);
    }
  }
}

TEST(ExplorerCommandLine, ARepeatedOptionTakesItsLastValue) {
  // Serves as the yardstick: the final value of each option in the longer command below equals the
  // one given here, once.
  const child_result once = vpexplore({"scan", "--points", "4", "--slots", "30", "--format", "csv"});
  ASSERT_EQ(once.exit_status(), 0);
  const child_result twice = vpexplore(
      {"scan", "--points", "9", "--format", "json", "--points", "4", "--slots", "7", "--slots=30", "--format", "csv"});
  EXPECT_EQ(twice.exit_status(), 0);
  // A repeated option is accepted silently, without a warning on standard error.
  EXPECT_EQ(twice.err, "");
  EXPECT_EQ(twice.out, once.out);

  // a_0 and b_0 close but not within 1e-10: the general formula is ill-conditioned there, and the
  // strict and accurate moments give different records.
  const std::vector<std::string> point{"point", "0.3", "0.3000001", "0.5", "0.5", "0.5"};
  const child_result strict = vpexplore(with(point, {"--moment", "strict"}));
  const child_result accurate = vpexplore(with(point, {"--moment", "accurate"}));
  ASSERT_EQ(strict.exit_status(), 0);
  // If both moments printed the same record, the comparisons below would hold whichever value was
  // taken, so the test stops here in that case.
  ASSERT_NE(strict.out, accurate.out) << "the point must tell the moments apart";
  const child_result last_strict =
      vpexplore(with(point, {"--format", "json", "--format", "tsv", "--moment", "accurate", "--moment", "strict"}));
  EXPECT_EQ(last_strict.exit_status(), 0);
  EXPECT_EQ(last_strict.out, strict.out);
  EXPECT_EQ(last_strict.out, vpexplore(point).out);
  // The same pair in the opposite order. Without it, a program that always preferred strict would
  // pass the check above.
  const child_result last_accurate = vpexplore(with(point, {"--moment", "strict", "--moment", "accurate"}));
  EXPECT_EQ(last_accurate.exit_status(), 0);
  EXPECT_EQ(last_accurate.out, accurate.out);
}

TEST(ExplorerCommandLine, EveryWordAfterTwoDashesIsAListing) {
  const scratch_folder folder;
  const std::string listing = (folder.path() / "a.tsv").string(), other = (folder.path() / "b.tsv").string();
  const std::string picture = (folder.path() / "p.png").string();
  // A real listing is needed as the first operand, so that a refusal further down can only concern
  // the odd name given after the dashes.
  ASSERT_EQ(vpexplore({"scan", "--points", "4", "--slots", "30", "-o", listing}).exit_status(), 0);
  write_file(other, read_file(listing));
  // Words that look like options are listings after -- (they do not exist: the reader names them).
  for (const char* name : {"-b.tsv", "--title", "--"}) {
    const child_result result = vpexplore({"plot", listing, "-o", picture, "--", name});
    EXPECT_EQ(result.exit_status(), 2);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the name. The reason after the colon is left open because it comes from
    // the attempt to read the file.
    EXPECT_EQ(result.err.rfind(std::string("vpexplore: ") + name + ": ", 0), 0u) << result.err;
  }
  // The first listing was readable in all three runs, yet one unreadable operand must prevent the
  // picture altogether.
  EXPECT_FALSE(std::filesystem::exists(picture));

  // Stands after the refusals, which draw nothing, so they are checked before gnuplot is asked
  // for.
  REQUIRE_GNUPLOT();
  // -- after a listing and an option, as well as before them.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"plot", listing, "-o", picture, "--", other},
                                               {"plot", "-o", picture, "--", listing, other}}) {
    // Without this the second round would find the picture left by the first and pass without
    // drawing. In the first round there is nothing to remove, which std::filesystem::remove does
    // not treat as an error.
    std::filesystem::remove(picture);
    const child_result result = vpexplore(args);
    EXPECT_EQ(result.exit_status(), 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(picture));
  }
}

TEST(ExplorerCommandLine, NegativeNumbersAreOperands) {
  // A negative number is an operand: point names the value, not a missing GAMMA0.
  const child_result negative_zero = vpexplore({"point", "-0", "1", "0.5", "0.5", "0.5"});
  EXPECT_EQ(negative_zero.exit_status(), 0);
  // After two dashes the word cannot be an option, so equal output shows that the plain form was
  // read as the same operand.
  EXPECT_EQ(negative_zero.out, vpexplore({"point", "--", "-0", "1", "0.5", "0.5", "0.5"}).out);
  // Here the number follows an option that has already taken its value, so -0 must start the
  // operands. tsv is what a plain call prints, so the option itself changes nothing in the output.
  EXPECT_EQ(negative_zero.out, vpexplore({"point", "--format", "tsv", "-0", "1", "0.5", "0.5", "0.5"}).out);
}

}  // namespace

}  // namespace vpscan
