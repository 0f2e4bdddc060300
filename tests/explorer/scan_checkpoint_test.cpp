// vpexplore scan --checkpoint and --resume: a scan killed or stopped mid-run resumes to the bytes of
// an uninterrupted one, on other thread counts; refused checkpoints and options.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "explorer/scan_checkpoint.hpp"
#include "io/checkpoint.hpp"
#include "tests/support/explorer_support.hpp"
#include "tests/support/terminal.hpp"

namespace vpscan {

namespace {

// CPU seconds (user and system) of every child waited for so far.
double children_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds the process `pid` has used so far (user and system), from /proc; 0 when unreadable.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(end_of_name + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {  // field 3 is the state; 14 and 15 the times
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The names in `folder`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> grid{"--points", "150", "--slots", "400", "--moment", "accurate"};

// A run killed without warning (SIGKILL) leaves its last periodic checkpoint, and one stopped by
// SIGTERM a fresh one saved on the way out; either resumes, on other thread counts, to the bytes of
// a run that was never interrupted. The stopped one says so on its terminal, never with the summary
// of a finished scan, and names the command that continues it, which the shell runs as it is shown
// (in a folder whose name needs quoting).
TEST(ExplorerCheckpoint, InterruptedScanResumesToTheSameBytes) {
  const double cpu_before = children_cpu_seconds();
  const child_result whole = vpexplore(with(with({"scan"}, grid), {"--threads", "4"}));
  const double whole_cpu = children_cpu_seconds() - cpu_before;  // about what one thread needs too
  ASSERT_EQ(whole.exit_status(), 0) << whole.err;
  const struct {
    int signal_number;
    const char* every;
    const char* resume_threads;
  } cases[] = {{SIGKILL, "0.02", "3"}, {SIGTERM, "1000", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal_number);
    const scratch_folder scratch;
    const auto folder = scratch.path() / "its scan's folder";
    std::filesystem::create_directory(folder);
    const auto checkpoint = folder / "scan.ckpt";
    const auto output = folder / "scan.tsv";
    const terminal tty(100);
    ASSERT_FALSE(tty.path().empty());
    const pid_t pid = start_detached(
        VPEXPLORE_PATH,
        with(with({"scan"}, grid), {"--threads", "1", "--checkpoint", checkpoint.string(), "--checkpoint-every",
                                    c.every, "-o", output.string()}),
        tty.path());
    if (c.signal_number == SIGTERM) {
      // Only the empty state is saved before the signal: wait until it exists, then until the scan
      // has done some of its work (a fifth of the whole run's CPU time, whatever the machine's load
      // or the build's speed).
      while (!checkpoint_at(checkpoint)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      while (cpu_seconds(pid) < whole_cpu / 5) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      ASSERT_TRUE(wait_for_progress(checkpoint));
    }
    ::kill(pid, c.signal_number);
    const child_result ended = wait_for(pid);
    ASSERT_EQ(ended.signal_number(), c.signal_number) << describe_wait_status(ended.wait_status);
    const std::optional<sweep_state> saved = checkpoint_at(checkpoint);
    ASSERT_TRUE(saved);
    EXPECT_GT(saved->finished.count(), 0u);
    EXPECT_FALSE(saved->complete()) << "the run should be stopped mid-way";
    if (c.signal_number == SIGTERM) {
      EXPECT_EQ(names_in(folder), std::vector<std::string>{"scan.ckpt"}) << "the output's temporary file is removed";
      const std::string said = tty.written();
      EXPECT_EQ(said.find("swept"), std::string::npos) << said;
      const std::string units = std::to_string(saved->finished.count()) + " of " +
                                std::to_string(saved->finished.size()) + " units done); its checkpoint is saved in " +
                                checkpoint.string() + "\n";
      EXPECT_NE(said.find("vpexplore: scan interrupted at "), std::string::npos) << said;
      EXPECT_NE(said.find(units), std::string::npos) << said;
      const std::string lead = "vpexplore: continue it with: ";
      const std::size_t at = said.find(lead);
      ASSERT_NE(at, std::string::npos) << said;
      const std::string command = said.substr(at + lead.size(), said.find('\n', at) - at - lead.size());
      const std::string quoted_folder = "'" + scratch.path().string() + "/its scan'\\''s folder";
      EXPECT_EQ(command, "vpexplore scan --resume " + quoted_folder + "/scan.ckpt' -o " + quoted_folder +
                             "/scan.tsv' --threads 1 --checkpoint-every 1000");
      // The shell runs it as shown, with the built vpexplore first on the PATH.
      const std::string bin = std::filesystem::path(VPEXPLORE_PATH).parent_path().string();
      child_options shell;
      shell.arguments = {"-c", "PATH=\"$1:$PATH\" && " + command, "sh", bin};
      const child_result resumed = run_child("/bin/sh", shell);
      ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
      EXPECT_EQ(read_file(output), whole.out);
    } else {
      const child_result resumed =
          vpexplore({"scan", "--resume", checkpoint.string(), "--threads", c.resume_threads, "-o", output.string()});
      ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
      EXPECT_EQ(read_file(output), whole.out);
    }
    ASSERT_TRUE(checkpoint_at(checkpoint));
    EXPECT_TRUE(checkpoint_at(checkpoint)->complete()) << "a resumed scan keeps checkpointing into its file";
  }
}

// A checkpoint's name may be as long as the folder allows: the temporary beside it has a short name
// of its own, and a scan saved under a 250-byte name resumes to the bytes of a plain scan.
TEST(ExplorerCheckpoint, LongNameSavesAndResumes) {
  const scratch_folder folder;
  const std::string name(250, 'c');
  const std::string path = (folder.path() / name).string();
  const child_result plain = vpexplore({"scan", "--points", "6", "--slots", "50"});
  ASSERT_EQ(plain.exit_status(), 0) << plain.err;
  const child_result saved = vpexplore({"scan", "--points", "6", "--slots", "50", "--checkpoint", path});
  ASSERT_EQ(saved.exit_status(), 0) << saved.err;
  EXPECT_EQ(saved.out, plain.out);
  EXPECT_EQ(folder.names(), std::vector<std::string>{name});
  const child_result resumed = vpexplore({"scan", "--resume", path});
  EXPECT_EQ(resumed.exit_status(), 0) << resumed.err;
  EXPECT_EQ(resumed.out, plain.out);
  EXPECT_EQ(folder.names(), std::vector<std::string>{name});
}

// A checkpoint that cannot be saved during a scan is a warning that shows its path escaped.
TEST(ExplorerCheckpoint, SaveWarningShowsThePathEscaped) {
  const scratch_folder folder;
  const std::string path = (folder.path() / "no\x1b[2Jwhere" / "x.ckpt").string();
  std::ostringstream err;
  EXPECT_FALSE(save_checkpoint(path, sweep_state(uniform_settings(3, 10, false)), err));
  EXPECT_EQ(err.str(), "vpexplore: warning: cannot write checkpoint " + folder.path().string() +
                           "/no\\x1b[2Jwhere/x.ckpt: No such file or directory\n");
}

TEST(ExplorerCheckpoint, RefusedCheckpointsAndOptionsLeaveEveryFileAsItWas) {
  const scratch_folder folder;
  const std::string saved = (folder.path() / "saved.ckpt").string();
  const std::string listing = (folder.path() / "listing.tsv").string();
  const std::string damaged = (folder.path() / "damaged.ckpt").string();
  const std::string out = (folder.path() / "out.tsv").string();
  const child_result first = vpexplore({"scan", "--points", "6", "--slots", "50", "--checkpoint", saved});
  ASSERT_EQ(first.exit_status(), 0) << first.err;
  write_file(listing, first.out);
  std::string bytes = read_file(saved);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
  write_file(damaged, bytes);
  const std::string missing = (folder.path() / "missing.ckpt").string();
  const std::string no_folder = (folder.path() / "nowhere" / "x.ckpt").string();

  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--resume", missing}, 2, "vpexplore: cannot resume " + missing + ": No such file or directory\n"},
      {{"--resume", damaged, "-o", out}, 2, "vpexplore: cannot resume " + damaged + ": damaged (checksum mismatch)\n"},
      {{"--resume", listing}, 2, "vpexplore: cannot resume " + listing + ": not a vpexplore checkpoint\n"},
      {{"--resume", saved, "--points", "7"},
       2,
       "vpexplore: --resume " + saved + ": --points 7 against 6 in the checkpoint\n"},
      {{"--resume", saved, "--pairing", "crossed"},
       2,
       "vpexplore: --resume " + saved + ": --pairing crossed against direct in the checkpoint\n"},
      {{"--resume", saved, "--checkpoint", missing},
       2,
       "vpexplore: --checkpoint: a resumed scan keeps checkpointing into " + saved + "\n"},
      {{"--points", "6", "--slots", "50", "--checkpoint", saved},
       2,
       "vpexplore: --checkpoint " + saved +
           " holds a checkpoint of this scan: continue it with --resume, or remove the file\n"},
      {{"--points", "5", "--checkpoint", listing},
       2,
       "vpexplore: --checkpoint " + listing + " already exists; it is not overwritten\n"},
      {{"--checkpoint", no_folder},
       1,
       "vpexplore: cannot write checkpoint " + no_folder + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const child_result refused = vpexplore(with({"scan"}, c.args));
    EXPECT_EQ(refused.exit_status(), c.status);
    EXPECT_EQ(refused.err, c.err);
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"damaged.ckpt", "listing.tsv", "saved.ckpt"}));
  EXPECT_EQ(read_file(damaged), bytes);
  EXPECT_EQ(read_file(listing), first.out);

  // Settings that agree with the checkpoint are accepted; a finished scan resumes to its listing.
  const child_result agreeing = vpexplore({"scan", "--resume", saved, "--points", "6", "--moment", "strict"});
  EXPECT_EQ(agreeing.exit_status(), 0) << agreeing.err;
  EXPECT_EQ(agreeing.out, first.out);

  const child_result zero = vpexplore({"scan", "--checkpoint-every", "0", "--checkpoint", missing});
  EXPECT_EQ(zero.exit_status(), 2);
  EXPECT_NE(zero.err.find("--checkpoint-every: '0' is not in 0.001 to 1e6 seconds"), std::string::npos) << zero.err;
}

}  // namespace

}  // namespace vpscan
