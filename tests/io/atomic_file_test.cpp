// The atomic file, in process: a file the user may not write is refused before anything is written,
// and the temporary it writes into has a short name of its own and goes on commit.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/atomic_file.hpp"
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
      const checked<atomic_file> file = atomic_file::open(name.string());
      EXPECT_FALSE(file.ok());
      EXPECT_EQ(file.error(), name.string() + ": " + reason);
    }
  });
  EXPECT_EQ(read_file(d / "read_only.tsv"), "old\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"closed", "read_only.tsv"}));
  ::chmod((d / "closed").c_str(), 0755);
}

TEST(OutputFile, TemporaryHasAShortNameOfItsOwnAndGoesOnCommit) {
  const scratch_folder folder;
  const std::string target = (folder.path() / std::string(255, 'x')).string();
  checked<atomic_file> file = atomic_file::open(target);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(std::filesystem::path(file->temporary_path()).parent_path(), folder.path());
  EXPECT_EQ(std::filesystem::path(file->temporary_path()).filename().string().size(), 11u);
  std::fputs("new\n", file->stream());
  ASSERT_EQ(file->commit(), "");
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{std::string(255, 'x')});
}

// The bytes form: a 250-byte name is written, a replaced file keeps its permission bits, and a write
// that fails leaves the folder as it was.
TEST(AtomicFile, BytesReplaceTheFileWholeKeepingItsMode) {
  const scratch_folder folder;
  const std::filesystem::path long_name = folder.path() / std::string(250, 'k');
  ASSERT_EQ(write_file_atomically(long_name.string(), {'o', 'l', 'd'}), "");
  ::chmod(long_name.c_str(), 0600);
  ASSERT_EQ(write_file_atomically(long_name.string(), {'n', 'e', 'w'}), "");
  EXPECT_EQ(read_file(long_name), "new");
  struct stat info {};
  ASSERT_EQ(::stat(long_name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  const std::string nowhere = (folder.path() / "nowhere" / "x.ckpt").string();
  EXPECT_EQ(write_file_atomically(nowhere, {'x'}), nowhere + ": No such file or directory");
  EXPECT_EQ(folder.names(), std::vector<std::string>{std::string(250, 'k')});
}

// The bytes form replaces as the stream form does: through a symlink (which stays a link), and never
// into a FIFO, which it refuses without opening it.
TEST(AtomicFile, BytesGoThroughSymlinksAndNeverIntoAFifo) {
  const scratch_folder folder;
  const auto target = folder.path() / "target";
  ASSERT_EQ(write_file_atomically(target.string(), {'o', 'l', 'd'}), "");
  ::chmod(target.c_str(), 0640);
  std::filesystem::create_symlink("target", folder.path() / "link");
  ASSERT_EQ(write_file_atomically((folder.path() / "link").string(), {'n', 'e', 'w'}), "");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link"));
  EXPECT_EQ(read_file(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  const std::string fifo = (folder.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(write_file_atomically(fifo, {'x'}), fifo + ": not a regular file");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo", "link", "target"}));
}

// A commit as new puts the file in place only where nothing is yet, and leaves no temporary either way.
TEST(AtomicFile, CommitAsNewNeverReplaces) {
  const scratch_folder folder;
  const std::string target = (folder.path() / "new").string();
  for (const char* text : {"first\n", "second\n"}) {
    checked<atomic_file> file = atomic_file::open(target);
    ASSERT_TRUE(file.ok()) << file.error();
    std::fputs(text, file->stream());
    const std::string problem = file->commit_as_new();
    EXPECT_EQ(problem, std::string(text) == "first\n" ? "" : target + ": File exists");
  }
  EXPECT_EQ(read_file(target), "first\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"new"});
}

}  // namespace

}  // namespace vpscan
