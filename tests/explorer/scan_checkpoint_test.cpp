// vpexplore scan --checkpoint and --resume: a scan killed or stopped mid-run resumes to the bytes of
// an uninterrupted one, on other thread counts; refused checkpoints and options.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
// SIGTERM or SIGHUP a fresh one saved on the way out; either resumes, on other thread counts, to the bytes of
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
  } cases[] = {{SIGKILL, "0.02", "3"}, {SIGTERM, "1000", "2"}, {SIGHUP, "1000", "2"}};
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
    if (c.signal_number != SIGKILL) {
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
    if (c.signal_number != SIGKILL) {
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

// Checkpoints of the bitmap layout (versions 1 and 2), as its encoder wrote them for `grid` stopped
// a tenth of the way (vpexplore scan --checkpoint, -j 1, SIGINT after 0.1 s): the whole scan and its
// part 2/3. Each resumes to the bytes of the uninterrupted scan, the part through a merge with the
// other two parts, and is saved again in the compact layout.
TEST(ExplorerCheckpoint, BitmapLayoutFilesResumeToTheSameBytes) {
  const std::string data = std::string(VPSCAN_SOURCE_DIR) + "/tests/data/";
  const child_result whole = vpexplore(with({"scan"}, grid));
  ASSERT_EQ(whole.exit_status(), 0) << whole.err;
  const scratch_folder folder;
  const struct {
    const char* file;
    scan_part part;
    std::uint64_t finished;
  } files[] = {{"scan_checkpoint_bitmap_whole.ck", {}, 1980}, {"scan_checkpoint_bitmap_part.ck", {1, 3}, 731}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::string copy = (folder.path() / f.file).string();
    write_file(copy, read_file(data + f.file));
    const auto held = checkpoint_at(copy);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->part, f.part);
    EXPECT_EQ(held->finished.count(), f.finished);
    const std::string listing = (folder.path() / "listing.tsv").string();
    const child_result resumed = vpexplore(f.part.whole() ? std::vector<std::string>{"scan", "--resume", copy, "-o", listing, "-j", "3"}
                                                          : std::vector<std::string>{"scan", "--resume", copy, "-j", "3"});
    ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
    const std::vector<unsigned char> saved = [&] {
      const std::string text = read_file(copy);
      return std::vector<unsigned char>(text.begin(), text.end());
    }();
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(saved[8], checkpoint_version) << "saved again in the compact layout";
    EXPECT_TRUE(checkpoint_at(copy)->complete());
    if (f.part.whole()) {
      EXPECT_EQ(read_file(listing), whole.out);
      continue;
    }
    std::vector<std::string> merge{"merge", copy};
    for (const char* other : {"1/3", "3/3"}) {
      const std::string path = (folder.path() / (std::string("part") + other[0])).string();
      const child_result part = vpexplore(with(with({"scan"}, grid), {"--part", other, "--checkpoint", path}));
      ASSERT_EQ(part.exit_status(), 0) << part.err;
      merge.push_back(path);
    }
    const child_result merged = vpexplore(merge);
    ASSERT_EQ(merged.exit_status(), 0) << merged.err;
    EXPECT_EQ(merged.out, whole.out);
  }
}

// A resumed scan writing to standard output opens no file of its own before its first periodic save;
// the save's temporary must not take the stop signals back from the scan: a SIGTERM after it still
// saves and says how to continue.
TEST(ExplorerCheckpoint, AResumedScanStillSavesOnAStopAfterItsFirstSave) {
  const scratch_folder scratch;
  const auto checkpoint = scratch.path() / "scan.ckpt";
  const auto said = scratch.path() / "said.txt";
  write_file(said, "");
  const std::vector<std::string> slow{"scan", "--points", "200", "--slots", "400", "--moment", "accurate", "--threads", "1"};
  const pid_t first = start_detached(VPEXPLORE_PATH, with(slow, {"--checkpoint", checkpoint.string()}));
  while (!checkpoint_at(checkpoint)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(first, SIGTERM);
  ASSERT_EQ(wait_for(first).signal_number(), SIGTERM);
  const std::uint64_t before = checkpoint_at(checkpoint)->finished.count();
  const pid_t resumed = start_detached(
      VPEXPLORE_PATH, {"scan", "--resume", checkpoint.string(), "--threads", "1", "--checkpoint-every", "0.01"},
      said.string());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (checkpoint_at(checkpoint)->finished.count() == before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(resumed, SIGTERM);
  ASSERT_EQ(wait_for(resumed).signal_number(), SIGTERM);
  EXPECT_FALSE(checkpoint_at(checkpoint)->complete()) << "the scan should be stopped mid-way";
  EXPECT_NE(read_file(said).find("vpexplore: scan interrupted at "), std::string::npos) << read_file(said);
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
  const auto gone = folder.path() / "no\x1b[2Jwhere";
  const std::string path = (gone / "x.ckpt").string();
  const sweep_state state(uniform_settings(3, 10, false));
  std::filesystem::create_directory(gone);
  checked<checkpoint_file> file = checkpoint_file::create(path, encode_checkpoint(state));
  ASSERT_TRUE(file.ok()) << file.error();
  std::filesystem::remove_all(gone);  // its folder is gone before the next save
  scan_start start{state, path, std::make_shared<checkpoint_file>(std::move(*file)), 0, ""};
  std::ostringstream err;
  EXPECT_FALSE(save_checkpoint(start, state, err));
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
      // An axis given alone is compared alone, in the user's terms: N omitted is --points' default.
      {{"--resume", saved, "--axis", "a_0=0:1"},
       2,
       "vpexplore: --resume " + saved + ": --axis a_0=0:1:100 against a_0=0:1:6 in the checkpoint\n"},
      {{"--resume", saved, "--axis", "b_0=0.5"},
       2,
       "vpexplore: --resume " + saved + ": --axis b_0=0.5:0.5:1 against b_0=0:1:6 in the checkpoint\n"},
      {{"--resume", saved, "--vp-range", "0:0.5"},
       2,
       "vpexplore: --resume " + saved + ": --vp-range 0:0.5 against 0:1 in the checkpoint\n"},
      {{"--checkpoint-every", "5", "-o", out},
       2,
       "vpexplore: --checkpoint-every needs --checkpoint or --resume\nRun 'vpexplore scan --help' for more "
       "information.\n"},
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
  // The same file under another spelling is the file resumed; so is an axis that agrees.
  const std::string spelled = (folder.path() / "." / "saved.ckpt").string();
  const child_result same = vpexplore({"scan", "--resume", saved, "--checkpoint", spelled, "--axis", "a_0=0:1:6"});
  EXPECT_EQ(same.exit_status(), 0) << same.err;
  EXPECT_EQ(same.out, first.out);

  const child_result zero = vpexplore({"scan", "--checkpoint-every", "0", "--checkpoint", missing});
  EXPECT_EQ(zero.exit_status(), 2);
  EXPECT_NE(zero.err.find("--checkpoint-every: '0' is not in 0.001 to 1e6 seconds"), std::string::npos) << zero.err;
}

// --- hostile checkpoint names ------------------------------------------------------------------------

// A FIFO (or a link to one) is refused as a checkpoint without waiting for a writer, and one file is
// never the checkpoint and another output of the same run: named directly, with ./, or through a
// symlink or a hard link. Nothing is written and every file stays as it was.
TEST(ExplorerCheckpoint, NamesThatAreNotTheCheckpointsOwnFileAreRefusedAtOnce) {
  const scratch_folder folder;
  const auto at = [&](const std::string& name) { return (folder.path() / name).string(); };
  const child_result first = vpexplore({"scan", "--points", "6", "--slots", "50", "--checkpoint", at("ck")});
  ASSERT_EQ(first.exit_status(), 0) << first.err;
  const std::string bytes = read_file(at("ck"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("fifo", at("to_fifo"));
  std::filesystem::create_symlink("ck", at("to_ck"));
  std::filesystem::create_hard_link(at("ck"), at("hard"));
  const std::string dotted = (folder.path() / "." / "ck").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--checkpoint", at("fifo")}, "--checkpoint " + at("fifo") + " is not a regular file"},
      {{"--checkpoint", at("to_fifo")}, "--checkpoint " + at("to_fifo") + " is not a regular file"},
      {{"--resume", at("fifo")}, "cannot resume " + at("fifo") + ": not a regular file"},
      {{"--resume", at("to_fifo")}, "cannot resume " + at("to_fifo") + ": not a regular file"},
      {{"--resume", at("ck"), "-o", at("ck")}, "-o " + at("ck") + " and --resume " + at("ck") + " are the same file"},
      {{"--resume", at("ck"), "-o", dotted}, "-o " + dotted + " and --resume " + at("ck") + " are the same file"},
      {{"--resume", at("ck"), "-o", at("to_ck")},
       "-o " + at("to_ck") + " and --resume " + at("ck") + " are the same file"},
      {{"--resume", at("hard"), "-o", at("ck")},
       "-o " + at("ck") + " and --resume " + at("hard") + " are the same file"},
      {{"--resume", at("ck"), "--plot", at("to_ck.png")}, ""},  // filled in below: a link named like a picture
      {{"--checkpoint", at("p.png"), "--plot", at("p.png")},
       "--plot " + at("p.png") + " and --checkpoint " + at("p.png") + " are the same file"},
      {{"--checkpoint", at("new.ck"), "-o", (folder.path() / "." / "new.ck").string()},
       "-o " + (folder.path() / "." / "new.ck").string() + " and --checkpoint " + at("new.ck") + " are the same file"},
  };
  std::filesystem::create_symlink("ck", at("to_ck.png"));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    child_options bounded;
    bounded.kill_after_seconds = 20;  // a run that waits on the FIFO is ended, and fails below
    const child_result refused = vpexplore(with({"scan", "--points", "6", "--slots", "50"}, c.args), bounded);
    EXPECT_EQ(refused.signal_number(), 0) << "it waited on the FIFO";
    EXPECT_EQ(refused.exit_status(), 2);
    const std::string err = c.err.empty() ? "--plot " + at("to_ck.png") + " and --resume " + at("ck") +
                                                " are the same file"
                                          : c.err;
    EXPECT_EQ(refused.err, "vpexplore: " + err + "\n");
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"ck", "fifo", "hard", "to_ck", "to_ck.png", "to_fifo"}));
  EXPECT_TRUE(std::filesystem::is_fifo(at("fifo")));
  EXPECT_TRUE(std::filesystem::is_symlink(at("to_ck")));
  EXPECT_EQ(read_file(at("ck")), bytes);
}

// A save replaces the file as -o does: a checkpoint reached through a symlink stays a symlink to
// the file it names, which keeps its mode; a new checkpoint named by a dangling symlink is made
// where the link points. Nothing else is left in the folders.
TEST(ExplorerCheckpoint, SavesKeepTheLinksAndTheMode) {
  const scratch_folder folder;
  const auto at = [&](const std::string& name) { return folder.path() / name; };
  std::filesystem::create_directory(at("real"));
  std::filesystem::create_symlink("real/scan.ck", at("link.ck"));  // dangling until the scan makes it
  const child_result made = vpexplore({"scan", "--points", "6", "--slots", "50", "--checkpoint", at("link.ck")});
  ASSERT_EQ(made.exit_status(), 0) << made.err;
  ASSERT_TRUE(std::filesystem::is_symlink(at("link.ck")));
  ASSERT_TRUE(checkpoint_at(at("real") / "scan.ck"));
  ::chmod((at("real") / "scan.ck").c_str(), 0600);
  const child_result resumed = vpexplore({"scan", "--resume", at("link.ck")});
  ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
  EXPECT_EQ(resumed.out, made.out);
  EXPECT_TRUE(std::filesystem::is_symlink(at("link.ck")));
  EXPECT_EQ(std::filesystem::read_symlink(at("link.ck")), "real/scan.ck");
  struct stat info {};
  ASSERT_EQ(::stat((at("real") / "scan.ck").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"link.ck", "real"}));
  EXPECT_EQ(names_in(at("real")), std::vector<std::string>{"scan.ck"});
}

// One checkpoint, one running scan: while a scan holds its checkpoint, a second scan that names the
// file (new, or resumed, directly or through a link) is refused with one line, and once the first
// has ended the file resumes. Two scans started together on one new name: exactly one runs.
TEST(ExplorerCheckpoint, ACheckpointIsHeldByOneScanAtATime) {
  const scratch_folder folder;
  const std::string checkpoint = (folder.path() / "held.ck").string();
  std::filesystem::create_symlink("held.ck", folder.path() / "link.ck");
  const pid_t pid = start_detached(VPEXPLORE_PATH, {"scan", "--points", "2000", "--threads", "1", "--checkpoint",
                                                    checkpoint, "--checkpoint-every", "0.05"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!checkpoint_at(checkpoint) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(checkpoint_at(checkpoint));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--points", "2000", "--checkpoint", checkpoint}, "--checkpoint " + checkpoint + " is in use by a running scan"},
      {{"--resume", checkpoint}, "cannot resume " + checkpoint + ": in use by a running scan"},
      {{"--resume", (folder.path() / "link.ck").string()},
       "cannot resume " + (folder.path() / "link.ck").string() + ": in use by a running scan"},
  };
  for (int round = 0; round < 3; ++round) {  // across the first scan's saves, every 50 ms
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.args));
      const child_result refused = vpexplore(with({"scan"}, c.args));
      EXPECT_EQ(refused.exit_status(), 2);
      EXPECT_EQ(refused.err, "vpexplore: " + c.err + "\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_for(pid).signal_number(), SIGTERM);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"held.ck", "link.ck"}));
  // Past the lock now, the resume meets the settings (and is refused for them, so as not to run).
  const child_result again = vpexplore({"scan", "--resume", checkpoint, "--pairing", "crossed"});
  EXPECT_EQ(again.err, "vpexplore: --resume " + checkpoint + ": --pairing crossed against direct in the checkpoint\n");

  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE(trial);
    const std::string shared = (folder.path() / ("race" + std::to_string(trial) + ".ck")).string();
    const std::vector<std::string> args{"scan", "--points", "6", "--slots", "50", "--checkpoint", shared};
    const pid_t a = start_detached(VPEXPLORE_PATH, args);
    const pid_t b = start_detached(VPEXPLORE_PATH, args);
    const int first = wait_for(a).exit_status(), second = wait_for(b).exit_status();
    EXPECT_EQ(std::min(first, second), 0);
    EXPECT_EQ(std::max(first, second), 2) << "both scans ran on one checkpoint";
  }
}

}  // namespace

}  // namespace vpscan
