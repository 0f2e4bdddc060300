// The program's real standard streams: a full disk, a closed descriptor and a reader that leaves,
// on a 3-point grid (tests/program_probe.cpp).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "programs/program.hpp"
#include "tests/child_process.hpp"

namespace vpscan {

namespace {

const program_definition probe_program{"vpscan", reference_list::a, false};

struct in_process_run {
  std::string out, err;
};

// What the probe writes when every write succeeds.
in_process_run expected_run() {
  std::ostringstream out, err;
  EXPECT_EQ(run_program(probe_program, 3, 1000, out, err), 0);
  return {out.str(), err.str()};
}

// Runs the probe with standard output as `out` (`path` for child_stdout::file).
child_result run_probe(child_stdout out, const std::string& path = {}) {
  child_options options;
  options.out = out;
  options.stdout_path = path;
  return run_child(PROGRAM_PROBE_PATH, options);
}

TEST(ProgramOutput, RealStreamsCarryWhatTheInProcessRunWrites) {
  const in_process_run expected = expected_run();
  const child_result got = run_probe(child_stdout::pipe);
  ASSERT_TRUE(WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) == 0) << describe_wait_status(got.wait_status);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.err, expected.err);
}

TEST(ProgramOutput, FullDiskGivesExit1AndOneErrorLine) {
  const child_result got = run_probe(child_stdout::file, "/dev/full");
  ASSERT_TRUE(WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) == 1) << describe_wait_status(got.wait_status);
  EXPECT_EQ(got.err, expected_run().err + "vpscan: write error: No space left on device\n");
}

TEST(ProgramOutput, ClosedStdoutGivesFailureAndOneErrorLine) {
  const child_result got = run_probe(child_stdout::closed);
  ASSERT_TRUE(WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) != 0) << describe_wait_status(got.wait_status);
  const std::string before = expected_run().err;
  ASSERT_EQ(got.err.substr(0, before.size()), before);
  const std::string message = got.err.substr(before.size());
  EXPECT_EQ(message.rfind("vpscan: write error: ", 0), 0u) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(message.back(), '\n');
}

// SIGPIPE keeps its default action: the program dies of it (or, had it finished writing before the
// reader left, exits 0), and never reports the broken pipe itself.
TEST(ProgramOutput, ReaderLeavingEarlyEndsTheRunQuietly) {
  const child_result got = run_probe(child_stdout::reader_gone_early);
  const bool killed_by_sigpipe = WIFSIGNALED(got.wait_status) && WTERMSIG(got.wait_status) == SIGPIPE;
  const bool exited_cleanly = WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) == 0;
  EXPECT_TRUE(killed_by_sigpipe || exited_cleanly) << describe_wait_status(got.wait_status);
  EXPECT_EQ(got.err, expected_run().err);
}

}  // namespace

}  // namespace vpscan
