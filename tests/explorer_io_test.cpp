// The explorer's output file and message escaping, in process: a file the user may not write is
// refused before anything is written, and text from outside reaches the terminal only escaped.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "explorer/output_file.hpp"
#include "explorer/printable.hpp"
#include "tests/explorer_support.hpp"

namespace {

// Runs `body` as the unprivileged user 65534 when this process is root (restored afterwards), else as is.
template <typename Body>
void as_unprivileged(Body body) {
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::seteuid(65534), 0);
  }
  body();
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
}

TEST(OutputFile, RefusesWhatTheUserMayNotWriteAndLeavesItAlone) {
  const scratch_folder folder;
  const std::filesystem::path d = folder.path();
  ::chmod(d.c_str(), 0777);
  write_file(d / "read_only.tsv", "old\n");
  ::chmod((d / "read_only.tsv").c_str(), 0444);
  std::filesystem::create_directory(d / "closed");
  ::chmod((d / "closed").c_str(), 0555);
  as_unprivileged([&] {
    for (const auto& [name, reason] : {std::pair{d / "read_only.tsv", "Permission denied"},
                                       std::pair{d / "closed" / "new.tsv", "Permission denied"}}) {
      const output_file file(name.string());
      EXPECT_FALSE(file.ok());
      EXPECT_EQ(file.error(), name.string() + ": " + reason);
      EXPECT_EQ(file.stream(), nullptr);
    }
  });
  EXPECT_EQ(read_file(d / "read_only.tsv"), "old\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"closed", "read_only.tsv"}));
  ::chmod((d / "closed").c_str(), 0755);
}

TEST(OutputFile, TemporaryHasAShortNameOfItsOwnAndGoesOnCommit) {
  const scratch_folder folder;
  const std::string target = (folder.path() / std::string(255, 'x')).string();
  output_file file(target);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(std::filesystem::path(file.temporary_path()).parent_path(), folder.path());
  EXPECT_EQ(std::filesystem::path(file.temporary_path()).filename().string().size(), 11u);
  std::fputs("new\n", file.stream());
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{std::string(255, 'x')});
}

TEST(Printable, EscapesWhatATerminalWouldActOn) {
  const struct {
    std::string raw;
    std::string shown;
  } cases[] = {
      {"plain text, caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "plain text, caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"5\n", "5\\n"},
      {"a\tb\rc", "a\\tb\\rc"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"\x7f", "\\x7f"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xC2\x9B" "31m", "\\xc2\\x9b31m"},        // C1 control (CSI) in UTF-8
      {"\xC3", "\\xc3"},                           // a sequence cut short
      {"\xC0\xAF", "\\xc0\\xaf"},                  // overlong
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},         // a surrogate
      {"C:\\dir\\x41", "C:\\dir\\x41"},            // a backslash stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printable(c.raw), c.shown) << c.raw;
    EXPECT_EQ(printable(printable(c.raw)), c.shown) << "escaping twice changes nothing more";
  }
  std::ostringstream err;
  report_line(err, "a.tsv:2: vp is not a number: \"\x1b[2J\n\"");
  EXPECT_EQ(err.str(), "vpexplore: a.tsv:2: vp is not a number: \"\\x1b[2J\\n\"\n");
}

}  // namespace
