// The shell completions written from vpexplore's help: the bash function run as bash runs it (the
// words in COMP_WORDS, the word's index in COMP_CWORD), and the zsh and fish files read by their
// shells where those are installed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

const std::string completion_dir = COMPLETION_DIR;

// The answers of the bash completion for `words` (the last one being completed), run in `folder`,
// one a line.
std::string bash_answers(const std::vector<std::string>& words, const std::string& folder) {
  child_options options;
  options.arguments = {"-c",
                       "cd \"$1\" && source \"$2\" && shift 2 && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1)) && "
                       "_vpexplore; for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done; complete -p vpexplore-mpi",
                       "bash", folder, completion_dir + "/vpexplore.bash"};
  options.arguments.insert(options.arguments.end(), words.begin(), words.end());
  const child_result run = run_child("/bin/bash", options);
  EXPECT_EQ(run.exit_status(), 0) << run.err;
  const std::string registered = "complete -F _vpexplore vpexplore-mpi\n";
  EXPECT_TRUE(run.out.ends_with(registered)) << run.out;
  return run.out.substr(0, run.out.size() - std::min(run.out.size(), registered.size()));
}

TEST(Completion, BashCompletesSubcommandsOptionsValuesAndFiles) {
  const scratch_folder folder;
  write_file(folder.path() / "my scan.tsv", "");
  write_file(folder.path() / "other.csv", "");
  const struct {
    std::vector<std::string> words;
    std::string answers;
  } cases[] = {
      {{"vpexplore", ""}, "scan\npoint\nplot\nfrontier\nmerge\nhelp\n"},
      {{"vpexplore", "fr"}, "frontier\n"},
      {{"vpexplore", "--v"}, "--version\n"},
      {{"vpexplore", "help", "p"}, "point\nplot\n"},
      {{"vpexplore", "scan", "--progress-"}, "--progress-every\n"},
      {{"vpexplore", "scan", "--progress", ""}, "auto\nalways\nlog\nnever\n"},
      {{"vpexplore", "scan", "--axis", "b"}, "b_0=\nbeta_0=\nbeta_1=\n"},
      {{"vpexplore", "scan", "--points", ""}, ""},
      // --name=value, as one word (COMP_WORDBREAKS without '=') and split at '=' (with it).
      {{"vpexplore", "scan", "--format=c"}, "--format=csv\n"},
      {{"vpexplore", "scan", "--format", "=", "j"}, "json\n"},
      {{"vpexplore", "scan", "--format", "="}, "tsv\ncsv\njson\n"},
      {{"vpexplore", "scan", "--resume=my"}, "--resume=my scan.tsv\n"},
      // File names with blanks stay one answer.
      {{"vpexplore", "scan", "-o", "my"}, "my scan.tsv\n"},
      {{"vpexplore", "plot", "--title", "x", "o"}, "other.csv\n"},
      {{"vpexplore", "plot", "--panel", ""}, "gap\nexcess\n"},
      {{"vpexplore-mpi", "frontier", "--pairing", "c"}, "crossed\n"},
      {{"vpexplore-mpi", "frontier", "--ti"}, "--time-limit\n"},
      {{"vpexplore", "point", "--m"}, "--moment\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += "[" + word + "]";
    SCOPED_TRACE(line);
    EXPECT_EQ(bash_answers(c.words, folder.path().string()), c.answers);
  }
}

TEST(Completion, ZshAndFishReadTheirFiles) {
  const struct {
    const char* shell;
    std::vector<std::string> arguments;
  } shells[] = {
      {"/usr/bin/zsh", {"-n", completion_dir + "/_vpexplore"}},
      {"/usr/bin/fish", {"-n", completion_dir + "/vpexplore.fish"}},
      {"/usr/bin/fish",
       {"-c", "source $argv[1]; complete -C 'vpexplore-mpi scan --progress '", completion_dir + "/vpexplore.fish"}},
  };
  bool any = false;
  for (const auto& c : shells) {
    if (::access(c.shell, X_OK) != 0) continue;
    any = true;
    child_options options;
    options.arguments = c.arguments;
    const child_result run = run_child(c.shell, options);
    EXPECT_EQ(run.exit_status(), 0) << c.shell << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.shell;
    if (c.arguments.front() == "-c") {
      EXPECT_NE(run.out.find("log\t"), std::string::npos) << run.out;
    }
  }
  if (!any) GTEST_SKIP() << "neither zsh nor fish is installed";
}

}  // namespace

}  // namespace vpscan
