// run_program: its reference lines, progress and listing on the right streams and in order, the
// streams' format state, failed writes in process, and the real standard streams of a program on a
// 3-point grid (tests/programs/program_probe.cpp): a full disk, a closed descriptor, a reader that leaves.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>

#include "programs/program.hpp"
#include "programs/reference_cases.hpp"
#include "sweep/reference_sweep.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/failing_buffer.hpp"
#include "tests/support/listing_text.hpp"
#include "tests/support/private_nodes.hpp"
#include "tests/support/reference_text.hpp"
#include "tests/support/scratch_folder.hpp"

namespace vpscan {

namespace {

// One line per grid point, so a 3-point run is expected to report progress three times.
std::string progress_text(std::uint32_t steps) {
  std::string text;
  for (std::uint32_t i = 0; i < steps; ++i) text += "RIV1\n";
  return text;
}

// Tests pick entries by index as well as looping over them: programs[0] must stay the direct scan
// with list a, and programs[2] the one with list b.
const program_definition programs[] = {
    {"vpscan", reference_list::a, false},
    {"vpscan_crossed", reference_list::a, true},
    {"vpscan_ext", reference_list::b, false},
};

// Computes the listing from the sweep directly, without going through run_program. The points,
// slots and crossing must be the same as in the run it is compared with.
std::string expected_listing(const program_definition& program, std::uint32_t points, std::size_t slots) {
  return listing_text(reference_sweep(uniform_settings(points, slots, program.crossed), nullptr).table);
}

TEST(RunProgram, WritesReferenceLinesAndProgressOnErrAndTheListingOnOut) {
  for (const program_definition& program : programs) {
    // Two grid sizes show that the number of progress lines follows `points` and is not fixed.
    for (std::uint32_t points : {3u, 4u}) {
      SCOPED_TRACE(testing::Message() << program.name << ", points " << points);
      std::ostringstream out, err;
      EXPECT_EQ(run_program(program, points, 1000, out, err), 0);
      EXPECT_EQ(err.str(), reference_text(program.list) + progress_text(points));
      EXPECT_EQ(out.str(), expected_listing(program, points, 1000));
    }
  }
}

// One stream for both shows the order of the phases: no listing line before the last progress line.
TEST(RunProgram, WritesPhasesInOrder) {
  std::ostringstream both;
  EXPECT_EQ(run_program(programs[2], 3, 10, both, both), 0);
  EXPECT_EQ(both.str(), reference_text(reference_list::b) + progress_text(3) + expected_listing(programs[2], 3, 10));
}

TEST(RunProgram, LeavesTheStreamsFormatStateAsAFreshStreamHasIt) {
  std::ostringstream out, err;
  ASSERT_EQ(run_program(programs[0], 3, 1000, out, err), 0);
  // A stream nobody has written to supplies the expected values, so no defaults are spelled out
  // here. A manipulator left set by run_program, such as a precision or fill character, would show
  // up as a difference.
  const std::ostringstream fresh;
  for (const std::ostringstream* s : {&out, &err}) {
    EXPECT_EQ(s->flags(), fresh.flags());
    EXPECT_EQ(s->precision(), fresh.precision());
    EXPECT_EQ(s->width(), fresh.width());
    EXPECT_EQ(s->fill(), fresh.fill());
    EXPECT_TRUE(s->getloc() == fresh.getloc());
    EXPECT_EQ(s->exceptions(), fresh.exceptions());
    EXPECT_TRUE(s->good());
  }
}

// Makes the listing fail after a chosen number of bytes. Reference lines and progress go to the
// other stream and must arrive complete, followed by exactly one error line.
TEST(RunProgram, FailedListingWriteGivesExit1AndOneErrorLine) {
  const program_definition& program = programs[0];
  const std::string listing = expected_listing(program, 3, 1000);
  const std::string header_line = std::string(listing_header) + "\n";
  const std::string before = reference_text(program.list) + progress_text(3);
  // `capacity` is how many bytes the buffer takes before it fails, `error` the errno it fails
  // with, and `message` the text expected for it.
  struct failure {
    std::size_t capacity;
    int error;
    const char* message;
  };
  // The capacities move the failure through the output: at the very first byte, right after the
  // complete header line, five bytes into the rows, and at the last byte alone. The last two
  // entries vary the errno instead, at a position already covered.
  const failure failures[] = {
      {0, ENOSPC, "No space left on device"},
      {10, ENOSPC, "No space left on device"},
      {header_line.size(), ENOSPC, "No space left on device"},
      {header_line.size() + 5, ENOSPC, "No space left on device"},
      {listing.size() - 1, ENOSPC, "No space left on device"},
      {header_line.size() + 5, EPIPE, "Broken pipe"},
      {header_line.size() + 5, 0, "Input/output error"},  // a failure that leaves errno unset
  };
  for (const failure& f : failures) {
    SCOPED_TRACE(testing::Message() << "capacity " << f.capacity << ", errno " << f.error);
    failing_buffer buffer(f.capacity, f.error);
    std::ostream out(&buffer);
    std::ostringstream err;
    EXPECT_EQ(run_program(program, 3, 1000, out, err), 1);
    // Whatever was accepted before the failure must be an exact prefix of the listing, with
    // nothing skipped or written twice.
    EXPECT_EQ(buffer.written(), listing.substr(0, f.capacity));
    EXPECT_EQ(err.str(), before + "vpscan: write error: " + f.message + "\n");
  }

  // The counterpart to the capacity one byte short: a buffer that holds exactly the whole listing
  // must give success and no error line. Together they pin the boundary to a single byte.
  failing_buffer roomy(listing.size(), ENOSPC);
  std::ostream out(&roomy);
  std::ostringstream err;
  EXPECT_EQ(run_program(program, 3, 1000, out, err), 0);
  EXPECT_EQ(roomy.written(), listing);
  EXPECT_EQ(err.str(), before);
}

// ---------------------------------------------------------------------------------------------
// The real standard streams

const program_definition probe_program{"vpscan", reference_list::a, false};

struct in_process_run {
  std::string out, err;
};

// What the probe writes when every write succeeds.
in_process_run expected_run() {
  // The grid values 3 and 1000 and the definition of probe_program must match those in the probe's
  // main, or the comparisons with the child's output fail.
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
  // WEXITSTATUS has a meaning only when WIFEXITED holds, hence the order of the two tests. The
  // assertion is fatal, so output is compared only after a normal exit.
  ASSERT_TRUE(WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) == 0) << describe_wait_status(got.wait_status);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.err, expected.err);
}

TEST(ProgramOutput, FullDiskGivesExit1AndOneErrorLine) {
  const scratch_folder folder;
  const std::filesystem::path full = folder.path() / "full";
  // The expected message below depends on writes to this node failing with ENOSPC. Where the node
  // cannot be created, the test is skipped, not failed.
  if (!make_char_device(full, 1, 7)) GTEST_SKIP() << "a full device needs mknod (root)";
  const child_result got = run_probe(child_stdout::file, full.string());
  ASSERT_TRUE(WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) == 1) << describe_wait_status(got.wait_status);
  EXPECT_EQ(got.err, expected_run().err + "vpscan: write error: No space left on device\n");
}

TEST(ProgramOutput, ClosedStdoutGivesFailureAndOneErrorLine) {
  const child_result got = run_probe(child_stdout::closed);
  // Unlike the full-disk test, this accepts any nonzero exit status, and below it leaves the
  // reason after the "write error: " prefix open.
  ASSERT_TRUE(WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) != 0) << describe_wait_status(got.wait_status);
  const std::string before = expected_run().err;
  // Fatal because the next substr starts at before.size(), which would throw if the captured text
  // were shorter than that.
  ASSERT_EQ(got.err.substr(0, before.size()), before);
  const std::string message = got.err.substr(before.size());
  // rfind with position 0 can match only at the start, so this is a prefix test. The newline count
  // and the last character then show that the message is one complete line.
  EXPECT_EQ(message.rfind("vpscan: write error: ", 0), 0u) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(message.back(), '\n');
}

// SIGPIPE keeps its default action: the program dies of it (or, had it finished writing before the
// reader left, exits 0), and never reports the broken pipe itself.
TEST(ProgramOutput, ReaderLeavingEarlyEndsTheRunQuietly) {
  const child_result got = run_probe(child_stdout::reader_gone_early);
  // The two outcomes exclude each other, and which one occurs depends on timing. Any other signal
  // or a nonzero exit fails the test.
  const bool killed_by_sigpipe = WIFSIGNALED(got.wait_status) && WTERMSIG(got.wait_status) == SIGPIPE;
  const bool exited_cleanly = WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) == 0;
  EXPECT_TRUE(killed_by_sigpipe || exited_cleanly) << describe_wait_status(got.wait_status);
  // Holds for both outcomes, because the reference lines and progress are written before the first
  // listing byte can meet the broken pipe.
  EXPECT_EQ(got.err, expected_run().err);
}

}  // namespace

}  // namespace vpscan
