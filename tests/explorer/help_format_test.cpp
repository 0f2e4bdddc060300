// vpexplore's help: the caps and defaults it shows, the version, and the text wrapped to COLUMNS, to
// 80 off a terminal and to a terminal's own width.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/explorer_support.hpp"
#include "tests/support/terminal.hpp"

namespace vpscan {

namespace {

// The help text with every run of blanks and newlines made one space, so phrases survive wrapping.
std::string flattened(const std::string& text) {
  std::string out;
  for (const char c : text) {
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
  options.environment = inherited_environment_with("COLUMNS=" + columns);
  return vpexplore(args, options);
}

// The widest line of `text`, in characters (help is ASCII).
std::size_t widest_line(const std::string& text) {
  std::size_t widest = 0, line = 0;
  for (const char c : text) {
    line = c == '\n' ? 0 : line + 1;
    widest = std::max(widest, line);
  }
  return widest;
}

const std::vector<std::vector<std::string>> help_commands = {
    {"--help"}, {"scan", "--help"}, {"point", "--help"}, {"plot", "--help"}};

TEST(ExplorerHelp, ShowsTheCapsAndVersionTheProjectVersion) {
  const std::string scan_help = flattened(vpexplore({"scan", "--help"}).out);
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
    EXPECT_EQ(version.out, "vpexplore 1.0.0\n");
    EXPECT_EQ(version.err, "");
  }
}

TEST(ExplorerHelp, IsWrappedToTheWidthAndEightyOffATerminal) {
  for (const auto& args : help_commands) {
    SCOPED_TRACE(args.front() + " " + args.back());
    // Standard output is a pipe here: 80 columns, unless COLUMNS says otherwise.
    for (const auto& [columns, width] : std::vector<std::pair<std::string, std::size_t>>{
             {"", 80}, {"junk", 80}, {"5", 80}, {"40", 40}, {"100", 100}}) {
      const child_result result = help_at(args, columns);
      EXPECT_EQ(result.exit_status(), 0);
      EXPECT_EQ(result.err, "");
      EXPECT_LE(widest_line(result.out), width) << "COLUMNS=" << columns << "\n" << result.out;
      EXPECT_GT(widest_line(result.out), width - 12) << "COLUMNS=" << columns << "\n" << result.out;
      // Wrapping moves words, never loses or splits them (no word here is wider than 40 columns).
      EXPECT_EQ(flattened(result.out), flattened(help_at(args, "1000").out));
    }
  }
}

TEST(ExplorerHelp, OnATerminalTakesItsWidth) {
  const terminal narrow(50);
  if (narrow.path().empty()) GTEST_SKIP() << "no pseudo-terminal";
  child_options options;
  options.environment = inherited_environment_with("COLUMNS=");
  options.out = child_stdout::file;
  options.stdout_path = narrow.path();
  const child_result result = vpexplore({"scan", "--help"}, options);
  EXPECT_EQ(result.exit_status(), 0);
  const std::string help = narrow.written();
  EXPECT_LE(widest_line(help), 50u) << help;
  EXPECT_GT(widest_line(help), 40u) << help;
  EXPECT_EQ(flattened(help), flattened(help_at({"scan", "--help"}, "1000").out));
}

}  // namespace

}  // namespace vpscan
