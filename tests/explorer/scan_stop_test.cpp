// The words of the command that continues a stopped scan: each read back by a shell as itself, and
// the command carrying the options a checkpoint does not keep.

#include <gtest/gtest.h>

#include <string>

#include "explorer/scan_stop.hpp"
#include "explorer/shell_word.hpp"
#include "tests/support/child_process.hpp"

namespace vpscan {

namespace {

// Every word, quoted, reads back through bash as its own bytes; a word with control bytes or bytes
// of no valid UTF-8 stays on one printable line.
TEST(ShellWord, BashReadsEveryWordBackAsItself) {
  const struct {
    std::string word, quoted;
  } cases[] = {
      {"scan.ckpt", "scan.ckpt"},
      {"/tmp/a_b-c/d=1,2@x%+:y", "/tmp/a_b-c/d=1,2@x%+:y"},
      {"", "''"},
      {"my scan.ckpt", "'my scan.ckpt'"},
      {"it's", "'it'\\''s'"},
      {"$HOME;rm *", "'$HOME;rm *'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},
      {"a\nb", "$'a\\x0ab'"},
      {"\x1b[2J\\x1b'", "$'\\x1b[2J\\\\x1b\\''"},
      {"bad\xff", "$'bad\\xff'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    const std::string quoted = shell_word(c.word);
    EXPECT_EQ(quoted, c.quoted);
    child_options options;
    options.arguments = {"-c", "printf %s " + quoted};
    const child_result printed = run_child("/bin/bash", options);
    ASSERT_EQ(printed.exit_status(), 0) << printed.err;
    EXPECT_EQ(printed.out, c.word);
  }
}

// The command names the checkpoint and every option of the run that the checkpoint does not keep,
// and only those that differ from the defaults.
TEST(ResumeCommand, CarriesTheOptionsACheckpointDoesNotKeep) {
  scan_options plain;
  EXPECT_EQ(resume_command(plain, "s.ckpt", "vpexplore"), "vpexplore scan --resume s.ckpt");
  scan_options full;
  full.output_path = "out put.csv";
  full.format = listing_format::csv;
  full.plot_path = "f.png";
  full.threads = 3;
  full.progress = progress_mode::never;
  full.checkpoint_every = 0.5;
  full.settings.slots = 10;  // a setting: the checkpoint keeps it
  EXPECT_EQ(resume_command(full, "my.ckpt", "mpirun -n 4 vpexplore-mpi"),
            "mpirun -n 4 vpexplore-mpi scan --resume my.ckpt -o 'out put.csv' --format csv --plot f.png --threads 3 "
            "--progress never --checkpoint-every 0.5");
  scan_options to_stdout;
  to_stdout.output_path = "-";
  EXPECT_EQ(resume_command(to_stdout, "s.ckpt", "vpexplore"), "vpexplore scan --resume s.ckpt");
}

}  // namespace

}  // namespace vpscan
