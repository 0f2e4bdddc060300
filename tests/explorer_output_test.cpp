// vpexplore scan -o: the file appears complete or not at all; a failed or interrupted run leaves no
// file behind and an old file unchanged, and a failed write ends with one line and status 1.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/explorer_support.hpp"

namespace {

const std::string old_contents = "old contents\n";

TEST(ExplorerOutputFile, HoldsExactlyWhatStandardOutputWouldAndReplacesAnOldFile) {
  const scratch_folder folder;
  const auto target = folder.path() / "scan.json";
  write_file(target, old_contents);
  const child_result written = vpexplore({"scan", "--points", "7", "--format", "json", "-o", target.string()});
  EXPECT_EQ(written.exit_status(), 0);
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(read_file(target), vpexplore({"scan", "--points", "7", "--format", "json"}).out);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.json"});
}

TEST(ExplorerOutputFile, MissingFolderFailsWithOneLineAndCreatesNothing) {
  const scratch_folder folder;
  const auto target = folder.path() / "missing" / "scan.tsv";
  const child_result failed = vpexplore({"scan", "--points", "3", "-o", target.string()});
  EXPECT_EQ(failed.exit_status(), 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "vpexplore: cannot write " + target.string() + ": No such file or directory\n");
  EXPECT_TRUE(folder.names().empty());
}

TEST(ExplorerOutputFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const scratch_folder folder;
  const auto target = folder.path() / "scan.csv";
  write_file(target, old_contents);
  // The file size limit makes the writes fail part way (EFBIG), as a full disk would.
  child_options limited;
  limited.file_size_limit = 100;
  const child_result failed = vpexplore({"scan", "--points", "8", "--format", "csv", "-o", target.string()}, limited);
  EXPECT_EQ(failed.exit_status(), 1);
  EXPECT_EQ(failed.err, "vpexplore: cannot write " + target.string() + ": File too large\n");
  EXPECT_EQ(read_file(target), old_contents);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.csv"});
}

TEST(ExplorerOutputFile, InterruptedRunKeepsTheOldFileAndLeavesNoTemporary) {
  const scratch_folder folder;
  const auto target = folder.path() / "scan.tsv";
  write_file(target, old_contents);
  // A grid far too large to finish: the run is ended by the signal while it sweeps.
  const pid_t pid =
      start_detached(VPEXPLORE_PATH, {"scan", "--points", "2000", "--threads", "1", "-o", target.string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (folder.names().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(folder.names().size(), 2u) << "the temporary file should appear during the sweep";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past its creation, well into the sweep
  ::kill(pid, SIGTERM);
  const child_result ended = wait_for(pid);
  EXPECT_EQ(ended.signal_number(), SIGTERM);
  EXPECT_EQ(read_file(target), old_contents);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.tsv"});
}

TEST(ExplorerOutputFile, FullStandardOutputEndsWithOneLineAndStatusOne) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"scan", "--points", "4"},
                                               {"scan", "--points", "4", "--format", "csv"},
                                               {"scan", "--points", "4", "--format", "json"},
                                               {"point", "0.5", "0.5", "0.5", "0.5", "0.5"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    child_options full;
    full.out = child_stdout::file;
    full.stdout_path = "/dev/full";
    const child_result failed = vpexplore(args, full);
    EXPECT_EQ(failed.exit_status(), 1);
    EXPECT_EQ(failed.err, "vpexplore: write error: No space left on device\n");
  }
}

}  // namespace
