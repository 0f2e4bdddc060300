// The output file, in process: a file the user may not write is refused before anything is written,
// and the temporary it writes into has a short name of its own and goes on commit.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/output_file.hpp"
#include "tests/support/scratch_folder.hpp"

namespace vpscan {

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

}  // namespace

}  // namespace vpscan
