// vpexplore's command line: every bad input ends with one line naming the option and the problem,
// a usage hint, exit status 2 and nothing written; --help and --version succeed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "io/display_text.hpp"
#include "tests/explorer_support.hpp"
#include "tests/gnuplot_available.hpp"

namespace vpscan {

namespace {

// Runs vpexplore with many argument lists and compares its exit status, standard output, standard
// error and files with what a user should see. A table pairs each bad command with its exact error
// line, and a helper adds the usage hint that belongs to its first word. Help is checked at
// several widths: one helper undoes the wrapping so that wording can be compared, another measures
// the widest line. A small pseudo-terminal class gives one test a real terminal as the program's
// standard output. Tests that write files make their own scratch folder, and the shared tables are
// constant, so no test depends on another having run.
struct bad_input {
  // What follows the program name, one string per argument as the program receives it, with no
  // shell in between. An empty list runs the program bare, and an empty string is a real argument,
  // unlike a missing one.
  std::vector<std::string> args;
  // Kept without its newline, which the test adds. Escapes are spelled as the user sees them:
  // '5\\x0a' in the source means the four printed characters \x0a after the 5, not a newline.
  std::string message;  // the first line of standard error
};

// The hints are the second line of an error, also kept without a newline. They are compared in
// full, so a change of wording in the program has to be made here too.
const char* const scan_hint = "Run 'vpexplore scan --help' for more information.";
const char* const point_hint = "Run 'vpexplore point --help' for more information.";
const char* const plot_hint = "Run 'vpexplore plot --help' for more information.";
// For commands that never reached a subcommand, such as a bare call, a misspelled name or an
// option placed first.
const char* const top_hint = "Run 'vpexplore --help' for more information.";

// Some numbers sit where careless arithmetic would accept them. 18446744073709551618 is 2^64 + 2
// and would wrap to 2, a legal --points; 4294967297 is 2^32 + 1 and would wrap to 1, a legal
// --threads. The grid 6309^4 x 6312 is about 1.00002e19, just over the cap of 1e19, while 6309^5
// is about 9.995e18 and under it. Rows with two problems fix which one is reported: in scan 50
// --point, the unknown option wins over the stray 50.
const bad_input bad_inputs[] = {
    {{}, "vpexplore: a subcommand is required (scan, point, plot or frontier)"},
    {{"draw"}, "vpexplore: unknown subcommand 'draw' (scan, point, plot or frontier)"},
    {{"sacn"}, "vpexplore: unknown subcommand 'sacn' (did you mean 'scan'?)"},
    {{"points", "0", "0", "0", "0", "0"}, "vpexplore: unknown subcommand 'points' (did you mean 'point'?)"},
    {{"--"}, "vpexplore: unknown subcommand '--' (scan, point, plot or frontier)"},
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
    {{"scan", "--progress", "sometimes"}, "vpexplore: --progress: 'sometimes' is not one of auto, always, never"},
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

// Looks at the first word alone, whatever is wrong after it: scan --version gets the scan hint,
// while --points 5 scan gets the general one. A subcommand without a branch here is compared with
// the general hint, so rows for a new one need a branch as well.
std::string hint_for(const std::vector<std::string>& args) {
  // The test for an empty list must come first, since args[0] of an empty vector is undefined and
  // the table's first row has no arguments.
  if (!args.empty() && args[0] == "scan") return scan_hint;
  if (!args.empty() && args[0] == "point") return point_hint;
  if (!args.empty() && args[0] == "plot") return plot_hint;
  return top_hint;
}

// The checks are EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
TEST(ExplorerCommandLine, BadInputsGiveOneLineAHintAndStatusTwo) {
  for (const bad_input& bad : bad_inputs) {
    // Quotes around each argument keep empty and blank ones visible in a failure: scan --points
    // with an empty value is traced as vpexplore 'scan' '--points' ''.
    std::string shown;
    for (const std::string& arg : bad.args) shown += " '" + arg + "'";
    SCOPED_TRACE("vpexplore" + shown);
    const child_result result = vpexplore(bad.args);
    EXPECT_EQ(result.exit_status(), 2);
    // Standard output is where a listing goes, so an error must leave it empty for whatever reads
    // it.
    EXPECT_EQ(result.out, "");
    // Equality, not a search: an extra warning, a third line or a missing last newline fails too.
    EXPECT_EQ(result.err, bad.message + "\n" + hint_for(bad.args) + "\n");
  }
}

// In both commands the output file is named before the bad option. A program that opened the file
// as soon as it met -o would create the new one or empty the old one before finding the mistake.
TEST(ExplorerCommandLine, BadInputCreatesNoOutputFileAndKeepsAnOldOne) {
  const scratch_folder folder;
  const auto fresh = folder.path() / "fresh.tsv";
  const auto old = folder.path() / "old.tsv";
  write_file(old, "old contents\n");
  EXPECT_EQ(vpexplore({"scan", "--points", "3", "-o", fresh.string(), "--slots", "0"}).exit_status(), 2);
  EXPECT_EQ(vpexplore({"scan", "-o", old.string(), "--threads", "x"}).exit_status(), 2);
  // Comparing the whole folder also catches a temporary file left behind, not just fresh.tsv.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"old.tsv"});
  // The name alone would not show that the old file had been truncated or rewritten.
  EXPECT_EQ(read_file(old), "old contents\n");
}

// The help text with every run of blanks and newlines made one space, so phrases survive wrapping.
std::string flattened(const std::string& text) {
  // Grows one character at a time, and its last character decides whether a blank is added. Blanks
  // at the start are dropped, while a run at the end leaves one space: "\n a  b\n" becomes "a b ".
  std::string out;
  for (const char c : text) {
    // Tabs and carriage returns do not count as blanks and are copied, so text from a terminal
    // must lose its \r before it comes here.
    const bool blank = c == ' ' || c == '\n';
    if (!blank)
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  return out;
}

// The help of `args` run with COLUMNS set to `columns` (empty: not a number, so ignored).
child_result help_at(const std::vector<std::string>& args, const std::string& columns) {
  child_options options;
  // COLUMNS is passed even when `columns` is empty, so that the width does not depend on the value
  // set where the tests run.
  options.environment = inherited_environment_with("COLUMNS=" + columns);
  return vpexplore(args, options);
}

// The widest line of `text`, in characters (help is ASCII).
std::size_t widest_line(const std::string& text) {
  // `line` is the length of the current line so far, and `widest` the longest seen.
  std::size_t widest = 0, line = 0;
  for (const char c : text) {
    line = c == '\n' ? 0 : line + 1;
    // Updated after every character, so a last line without a newline counts too: "ab\nabc" goes
    // through 1, 2, 0, 1, 2, 3 and gives 3.
    widest = std::max(widest, line);
  }
  return widest;
}

// Each list needs at least one word, since the wrapping test labels a failure with its first and
// last; for the lone --help they are the same word.
const std::vector<std::vector<std::string>> help_commands = {
    {"--help"}, {"scan", "--help"}, {"point", "--help"}, {"plot", "--help"}};

TEST(ExplorerCommandLine, HelpShowsTheCapsAndVersionTheProjectVersion) {
  // Flattened first, because a phrase may be split between two lines at 80 columns. The whole help
  // is printed on failure, as npos alone says nothing.
  const std::string scan_help = flattened(vpexplore({"scan", "--help"}).out);
  // The limits here and on the next line are those that the rows for --points and --slots in
  // bad_inputs test from outside, so a changed limit has to be updated in both places.
  EXPECT_NE(scan_help.find("2 to 100000 (default 100)"), std::string::npos) << scan_help;
  EXPECT_NE(scan_help.find("1 to 100000000 (default 1000)"), std::string::npos) << scan_help;
  EXPECT_NE(scan_help.find("--moment strict|accurate"), std::string::npos) << scan_help;
  EXPECT_NE(scan_help.find("--plot FILE"), std::string::npos) << scan_help;
  EXPECT_NE(scan_help.find("-j,--threads T"), std::string::npos) << scan_help;
  EXPECT_NE(
      scan_help.find("An option given more than once takes its last value, except --axis, which may be repeated."),
      std::string::npos)
      << scan_help;

  const std::string point_help = flattened(vpexplore({"point", "--help"}).out);
  EXPECT_NE(point_help.find("A0 B0 BETA0 BETA1 GAMMA0"), std::string::npos) << point_help;
  EXPECT_NE(point_help.find("--moment strict|accurate"), std::string::npos) << point_help;

  const std::string plot_help = flattened(vpexplore({"plot", "--help"}).out);
  EXPECT_NE(plot_help.find("LISTING..."), std::string::npos) << plot_help;
  EXPECT_NE(plot_help.find("each side 16 to 10000 (default 900x600)"), std::string::npos) << plot_help;
  EXPECT_NE(plot_help.find("takes its last value, except --title, which may be repeated."), std::string::npos)
      << plot_help;

  const std::string help = flattened(vpexplore({"--help"}).out);
  for (const char* word : {"scan", "point", "plot", "-V,--version"}) EXPECT_NE(help.find(word), std::string::npos);

  for (const char* flag : {"--version", "-V"}) {
    const child_result version = vpexplore({flag});
    EXPECT_EQ(version.exit_status(), 0);
    // The version is spelled out, so a new version number has to be entered here as well.
    EXPECT_EQ(version.out, "vpexplore 1.0.0\n");
    EXPECT_EQ(version.err, "");
  }
}

// Besides plain widths, the cases cover values that must be ignored: an empty one, a word, and 5,
// which is a number but too narrow, all fall back to 80 columns.
TEST(ExplorerCommandLine, HelpIsWrappedToTheWidthAndEightyOffATerminal) {
  for (const auto& args : help_commands) {
    SCOPED_TRACE(args.front() + " " + args.back());
    // Standard output is a pipe here: 80 columns, unless COLUMNS says otherwise.
    for (const auto& [columns, width] : std::vector<std::pair<std::string, std::size_t>>{
             {"", 80}, {"junk", 80}, {"5", 80}, {"40", 40}, {"100", 100}}) {
      const child_result result = help_at(args, columns);
      EXPECT_EQ(result.exit_status(), 0);
      EXPECT_EQ(result.err, "");
      // With the next check this makes a band: the widest line must be 69 to 80 characters at
      // width 80, 29 to 40 at 40, and 89 to 100 at 100.
      EXPECT_LE(widest_line(result.out), width) << "COLUMNS=" << columns << "\n" << result.out;
      // The lower bound shows that COLUMNS was obeyed: at 100, help still wrapped at 80 would pass
      // the upper bound but fail here, as 80 is not above 88. `width` is unsigned, so a case
      // narrower than 12 would wrap round to a huge number.
      EXPECT_GT(widest_line(result.out), width - 12) << "COLUMNS=" << columns << "\n" << result.out;
      // Wrapping moves words, never loses or splits them (no word here is wider than 40 columns).
      EXPECT_EQ(flattened(result.out), flattened(help_at(args, "1000").out));
    }
  }
}

// A pseudo-terminal of `columns` columns made for one test; the help written to it is read back.
class terminal {
 public:
  // Opens the master side. O_NOCTTY keeps the new terminal from becoming the controlling terminal
  // of the test process.
  explicit terminal(unsigned short columns) : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    // The slave side can be opened by its path only after grantpt and unlockpt. On failure path_
    // stays empty, and a master that was opened is still closed by the destructor.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    // The width is set before the path is handed out, so a program that opens the path finds it at
    // once. ptsname returns a buffer that later calls overwrite, hence the copy into a string.
    if (::ioctl(master_, TIOCSWINSZ, &size) == 0 && ::ptsname(master_) != nullptr) path_ = ::ptsname(master_);
  }
  ~terminal() {
    // Negative when posix_openpt failed, and then there is nothing to close.
    if (master_ >= 0) ::close(master_);
  }
  // The object owns the descriptor; a copy would close the same number a second time, perhaps
  // after it had been given to another file.
  terminal(const terminal&) = delete;
  terminal& operator=(const terminal&) = delete;

  const std::string& path() const { return path_; }  // empty when no pseudo-terminal could be made
  // What was written to the terminal so far, its \r\n line ends made \n.
  std::string written() const {
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[4096];
    // Non-blocking reads end the loop with an error once nothing is left, instead of waiting for
    // more. Reading takes the text out of the terminal, so call this after the child has ended and
    // keep the result: a second call returns only what was written since.
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    // By default a terminal turns \n into \r\n on output. A \r left in would add one to each width
    // that widest_line measures.
    std::erase(text, '\r');
    return text;
  }

 private:
  // The master descriptor, owned by this object. It has to stay open while a child uses the path
  // and until written() has read the text.
  int master_;
  std::string path_;
};

TEST(ExplorerCommandLine, HelpOnATerminalTakesItsWidth) {
  const terminal narrow(50);
  // An empty path means that the system gave no pseudo-terminal, which says nothing about the
  // program, so the test is skipped, not failed.
  if (narrow.path().empty()) GTEST_SKIP() << "no pseudo-terminal";
  child_options options;
  // An empty COLUMNS is ignored, which leaves the terminal's own 50 columns as the source of the
  // width.
  options.environment = inherited_environment_with("COLUMNS=");
  // The child's standard output is the terminal opened by its path, so the help is read back from
  // `narrow` and not from result.out.
  options.out = child_stdout::file;
  options.stdout_path = narrow.path();
  const child_result result = vpexplore({"scan", "--help"}, options);
  EXPECT_EQ(result.exit_status(), 0);
  const std::string help = narrow.written();
  EXPECT_LE(widest_line(help), 50u) << help;
  // Together with the check above, the widest line must be 41 to 50 characters, so neither the
  // fallback of 80 nor a much narrower wrap passes.
  EXPECT_GT(widest_line(help), 40u) << help;
  // At 1000 columns nearly nothing is wrapped, which makes that help a reference for the words and
  // their order.
  EXPECT_EQ(flattened(help), flattened(help_at({"scan", "--help"}, "1000").out));
}

TEST(ExplorerCommandLine, DisplayTextEscapesControlBytesAndInvalidUtf8) {
  // "\xc2\x9b" and "1m" are separate literals because a hex escape takes all the hex digits that
  // follow, so \x9b1 would be one escape. The string with a NUL gives its length, or it would end
  // at the a. U+00A0 passes where U+009B is escaped, as C1 controls end at U+009F. A backslash in
  // the input is not doubled, so the shown text is for reading and cannot be turned back into the
  // original bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"plain text, 'quotes' and a\\b", "plain text, 'quotes' and a\\b"},
      {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
      {"\x1b[2J\n\t\x7f", "\\x1b[2J\\x0a\\x09\\x7f"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\xc2\x9b"
       "1m",
       "\\xc2\\x9b1m"},                                         // C1 control U+009B
      {"\xff\xfe", "\\xff\\xfe"},                               // never UTF-8
      {"\xc3", "\\xc3"},                                        // cut short at the end
      {"\xc3(", "\\xc3("},                                      // cut short by an ASCII byte
      {"\xe2\x82", "\\xe2\\x82"},                               // three-byte form cut short
      {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},  // overlong forms
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                      // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},             // above U+10FFFF
      {"\x80", "\\x80"},                                        // a lone continuation byte
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(display_text(text), shown) << shown;
}

TEST(ExplorerCommandLine, ShortFormsMeanTheLongOnes) {
  for (const char* command : {"scan", "point", "plot"}) {
    EXPECT_EQ(vpexplore({command, "-h"}).out, vpexplore({command, "--help"}).out);
    // Checked as well because two runs that both failed would print nothing and compare equal.
    EXPECT_EQ(vpexplore({command, "-h"}).exit_status(), 0);
  }
  EXPECT_EQ(vpexplore({"-h"}).out, vpexplore({"--help"}).out);
  // The same option is given in three spellings, -j 2, --threads 2 and -j2, and the three listings
  // must be equal.
  const child_result short_form = vpexplore({"scan", "--points", "4", "--slots", "30", "-j", "2"});
  EXPECT_EQ(short_form.exit_status(), 0);
  EXPECT_EQ(short_form.out, vpexplore({"scan", "--points", "4", "--slots", "30", "--threads", "2"}).out);
  EXPECT_EQ(vpexplore({"scan", "--points", "4", "--slots", "30", "-j2"}).out, short_form.out);
}

TEST(ExplorerCommandLine, ARepeatedOptionTakesItsLastValue) {
  const child_result once = vpexplore({"scan", "--points", "4", "--slots", "30", "--format", "csv"});
  ASSERT_EQ(once.exit_status(), 0);
  // Each option first gets a value that would change the output: 9 points, json and 7 slots. The
  // last ones match `once`, and --slots=30 after --slots 7 shows that both ways of writing a value
  // count as the same option.
  const child_result twice = vpexplore(
      {"scan", "--points", "9", "--format", "json", "--points", "4", "--slots", "7", "--slots=30", "--format", "csv"});
  EXPECT_EQ(twice.exit_status(), 0);
  EXPECT_EQ(twice.err, "");
  EXPECT_EQ(twice.out, once.out);

  // The last values, tsv and strict, are expected to be the defaults, so the bare command serves
  // as the reference.
  const child_result point = vpexplore({"point", "0", "1", "0.5", "0.5", "0.5", "--format", "json", "--format", "tsv",
                                        "--moment", "accurate", "--moment", "strict"});
  EXPECT_EQ(point.exit_status(), 0);
  EXPECT_EQ(point.out, vpexplore({"point", "0", "1", "0.5", "0.5", "0.5"}).out);
}

TEST(ExplorerCommandLine, EveryWordAfterTwoDashesIsAListing) {
  const scratch_folder folder;
  const std::string listing = (folder.path() / "a.tsv").string(), other = (folder.path() / "b.tsv").string();
  const std::string picture = (folder.path() / "p.png").string();
  ASSERT_EQ(vpexplore({"scan", "--points", "4", "--slots", "30", "-o", listing}).exit_status(), 0);
  // A copy under a second name gives the two-listing plots below another valid input.
  write_file(other, read_file(listing));
  // Words that look like options are listings after -- (they do not exist: the reader names them).
  for (const char* name : {"-b.tsv", "--title", "--"}) {
    // In the third case the first -- ends the options and the second is itself a file name.
    const child_result result = vpexplore({"plot", listing, "-o", picture, "--", name});
    EXPECT_EQ(result.exit_status(), 2);
    // rfind with position 0 tests for a prefix. An error that begins with the word itself comes
    // from opening it as a file; parsed as an option, it would give "unknown option" or "needs a
    // value".
    EXPECT_EQ(result.err.rfind(std::string("vpexplore: ") + name + ": ", 0), 0u) << result.err;
  }
  // One readable listing was given each time, yet a plot with an unreadable one must not leave a
  // picture of the rest.
  EXPECT_FALSE(std::filesystem::exists(picture));

  // Placed after the checks that need no picture, so they have already run where gnuplot is
  // missing.
  REQUIRE_GNUPLOT();
  // -- after a listing and an option, as well as before them.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"plot", listing, "-o", picture, "--", other},
                                               {"plot", "-o", picture, "--", listing, other}}) {
    // Without this the second command could pass on the picture left by the first. Removing a file
    // that does not exist is no error.
    std::filesystem::remove(picture);
    const child_result result = vpexplore(args);
    EXPECT_EQ(result.exit_status(), 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(picture));
  }
}

TEST(ExplorerCommandLine, NegativeNumbersAreOperands) {
  // A negative number is an operand: point names the value, not a missing GAMMA0.
  const child_result negative_zero = vpexplore({"point", "-0", "1", "0.5", "0.5", "0.5"});
  // Negative zero compares equal to 0 and so lies in [0, 1], unlike the -0.5 that bad_inputs
  // expects to be refused.
  EXPECT_EQ(negative_zero.exit_status(), 0);
  // After -- the -0 cannot be taken for an option, so equal output shows that it was read as the
  // same number without it.
  EXPECT_EQ(negative_zero.out, vpexplore({"point", "--", "-0", "1", "0.5", "0.5", "0.5"}).out);
  // Here -0 comes right after an option and its value, a place where another option could also
  // stand.
  EXPECT_EQ(negative_zero.out, vpexplore({"point", "--format", "tsv", "-0", "1", "0.5", "0.5", "0.5"}).out);
}

}  // namespace

}  // namespace vpscan
