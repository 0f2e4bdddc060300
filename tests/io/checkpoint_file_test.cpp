// The checkpoint file, in process: one claim at a time (flock conflicts between two open files of
// one process too), kept across saves, released with the object; a claim refused as in use, as not
// a regular file or as existing, and nothing but the checkpoint left in its folder.

#include "io/checkpoint_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"

namespace vpscan {

namespace {

const std::vector<unsigned char> one{'1'}, two{'2', '2'};

TEST(CheckpointFile, OneClaimAtATimeKeptAcrossSaves) {
  const scratch_folder folder;
  const std::string name = (folder.path() / "scan.ck").string();
  {
    checked<checkpoint_file> held = checkpoint_file::create(name, one);
    ASSERT_TRUE(held.ok()) << held.error();
    EXPECT_EQ(checkpoint_file::create(name, two).error(), name + ": File exists");
    EXPECT_EQ(checkpoint_file::open(name).error(), name + ": in use by a running scan");
    EXPECT_TRUE(checkpoint_in_use(name));
    for (int save = 0; save < 3; ++save) {
      ASSERT_EQ(held->save(save % 2 == 0 ? two : one), "");
      EXPECT_EQ(checkpoint_file::open(name).error(), name + ": in use by a running scan") << "after save " << save;
    }
    EXPECT_EQ(read_file(name), "22");
  }
  EXPECT_FALSE(checkpoint_in_use(name));
  checked<checkpoint_file> again = checkpoint_file::open(name);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->bytes(), two);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.ck"});
}

TEST(CheckpointFile, ClaimsThatAreRefused) {
  const scratch_folder folder;
  const std::string fifo = (folder.path() / "fifo").string(), missing = (folder.path() / "missing").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(checkpoint_file::open(fifo).error(), fifo + ": not a regular file");
  EXPECT_EQ(checkpoint_file::create(fifo, one).error(), fifo + ": not a regular file");
  EXPECT_FALSE(checkpoint_in_use(fifo));
  EXPECT_EQ(checkpoint_file::open(missing).error(), missing + ": No such file or directory");
  EXPECT_EQ(checkpoint_file::open(folder.path().string()).error(), folder.path().string() + ": Is a directory");
  const std::string nowhere = (folder.path() / "nowhere" / "x").string();
  EXPECT_EQ(checkpoint_file::create(nowhere, one).error(), nowhere + ": No such file or directory");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"fifo"});
}

}  // namespace

}  // namespace vpscan
