// The manual pages against the program: every subcommand the help lists has a section in
// vpexplore(1) and every option of its help is there, and every environment variable the code reads is in its ENVIRONMENT section;
// vpexplore help SUBCOMMAND is that subcommand's --help.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/explorer_support.hpp"
#include "tests/support/text_lines.hpp"

namespace vpscan {

namespace {

// The subcommands the top help lists, so that a new one is checked as soon as it exists.
std::vector<std::string> subcommands() {
  std::vector<std::string> names;
  // The flag follows the headings: a line ending in ':' sets it for "Subcommands:" and clears it
  // for other headings, so indented words elsewhere in the help are not taken for subcommands.
  bool listed = false;
  // Exactly two spaces, a lower-case word and at least two more spaces. A line indented deeper
  // does not match, because its third character is a space.
  const std::regex entry("^  ([a-z]+)  ");
  for (const std::string& line : lines_of(vpexplore({"--help"}).out)) {
    if (line.ends_with(":")) listed = line == "Subcommands:";
    std::smatch match;
    if (listed && std::regex_search(line, match, entry)) names.push_back(match[1]);
  }
  return names;
}

// The option names ("--points", "-o", ...) of a help text's option lines.
std::set<std::string> options_of(const std::string& help) {
  std::set<std::string> names;
  // The match stops at the first character outside the class, so "  -o,--out FILE" yields
  // "-o,--out" and the argument's name is dropped.
  const std::regex line("^  (-[-,A-Za-z0-9]+)");
  for (const std::string& text : lines_of(help)) {
    std::smatch match;
    if (!std::regex_search(text, match, line)) continue;
    std::string list = match[1];
    // Splits at commas. For "-o,--out" the first pass inserts "-o" and moves to 3; the second
    // finds no comma, clamps to the length 8, inserts "--out" and moves to 9, which ends the loop.
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t comma = std::min(list.find(',', at), list.size());
      names.insert(list.substr(at, comma - at));
      at = comma + 1;
    }
  }
  return names;
}

// A name as roff writes it: each '-' as "\-".
std::string roff(const std::string& name) {
  std::string text;
  // Both arms are std::string so that the conditional has one type; "--points" becomes
  // "\-\-points".
  for (const char c : name) text += c == '-' ? std::string("\\-") : std::string(1, c);
  return text;
}

TEST(Manual, EveryOptionOfTheHelpIsInThePage) {
  const std::string page = read_file(std::filesystem::path(VPSCAN_SOURCE_DIR) / "docs/man/vpexplore.1");
  const std::vector<std::string> commands = subcommands();
  // Without this floor, a help whose layout no longer matches subcommands() would give an empty
  // list and the loop would pass without checking anything.
  EXPECT_GE(commands.size(), 4u);
  for (const std::string& command : commands) {
    // The newline ends the name, so a section whose title merely starts with the command does not
    // count.
    EXPECT_NE(page.find(".SS " + command + "\n"), std::string::npos) << command << " has no section in vpexplore.1";
    const child_result help = vpexplore({command, "--help"});
    ASSERT_EQ(help.exit_status(), 0);
    const std::set<std::string> names = options_of(help.out);
    EXPECT_GT(names.size(), 2u) << command;
    for (const std::string& name : names) {
      EXPECT_NE(page.find(roff(name)), std::string::npos) << command << " " << name << " is not in vpexplore.1";
    }
  }
}

TEST(Manual, EveryEnvironmentVariableReadIsInThePage) {
  const std::filesystem::path source(VPSCAN_SOURCE_DIR);
  const std::string page = read_file(source / "docs/man/vpexplore.1");
  const std::size_t from = page.find("\n.SH ENVIRONMENT\n");
  ASSERT_NE(from, std::string::npos);
  // Starting at from + 1 steps past this heading to find the next one. If ENVIRONMENT is the last
  // section, find gives npos, and npos - from still exceeds what remains, so substr takes the rest
  // of the page.
  const std::string environment = page.substr(from, page.find("\n.SH ", from + 1) - from);
  // Sees calls with a literal name of capitals and underscores. The search is over the text of the
  // files, not over parsed code.
  const std::regex read("getenv\\(\"([A-Z_]+)\"\\)");
  std::set<std::string> names;
  // The folders are listed by hand, so a new source folder has to be added here to be checked. The
  // tests are not among them: the TMPDIR read by the plot tests needs no entry in the page.
  for (const char* folder : {"model", "sweep", "frontier", "io", "explorer", "mpi"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string text = read_file(entry.path());
      for (auto it = std::sregex_iterator(text.begin(), text.end(), read); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    }
  }
  EXPECT_GE(names.size(), 3u) << "COLUMNS, TERM and SLURM_JOB_ID at least";
  for (const std::string& name : names) {
    EXPECT_NE(environment.find(".B " + name + "\n"), std::string::npos) << name << " is read but not in ENVIRONMENT";
  }
}

TEST(Manual, HelpSubcommandPrintsTheSubcommandsHelp) {
  for (const std::string& command : subcommands()) {
    const child_result help = vpexplore({"help", command});
    EXPECT_EQ(help.exit_status(), 0);
    EXPECT_EQ(help.out, vpexplore({command, "--help"}).out) << command;
  }
  const child_result top = vpexplore({"help"});
  EXPECT_EQ(top.exit_status(), 0);
  EXPECT_EQ(top.out, vpexplore({"--help"}).out);
  EXPECT_NE(top.out.find("vpexplore help SUBCOMMAND"), std::string::npos);
  EXPECT_EQ(vpexplore({"help", "help"}).out, top.out);
  // The first line of each refusal is given here; the pointer to --help that follows it is the
  // same for both and is appended in the loop.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"help", "fronteir"}, "vpexplore: unknown subcommand 'fronteir' (did you mean 'frontier'?)\n"},
      {{"help", "scan", "plot"}, "vpexplore: unexpected argument 'plot'\n"},
  };
  for (const auto& c : refused) {
    const child_result run = vpexplore(c.args);
    EXPECT_EQ(run.exit_status(), 2);
    EXPECT_EQ(run.err, c.error + "Run 'vpexplore --help' for more information.\n");
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

}  // namespace vpscan
