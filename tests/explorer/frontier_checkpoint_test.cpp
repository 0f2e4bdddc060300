// vpexplore frontier --checkpoint and --resume: a search stopped or killed after any number of
// finished slots resumes, on other thread counts and in every format, to the bytes of one never
// interrupted; refused checkpoints and options leave every file as it was.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/frontier_checkpoint.hpp"
#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

// A search of a third of a second on one thread, whose slots end one after the other, each after
// tens of milliseconds.
const std::vector<std::string> search{"frontier", "--slots", "12", "--vp-range", "0:0.1", "--max-boxes", "3000"};

// The checkpoint at `path`, or nothing while it is missing or unreadable.
std::optional<frontier_checkpoint> frontier_checkpoint_at(const std::filesystem::path& path) {
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) return std::nullopt;
  const std::string text = read_file(path);
  checked<frontier_checkpoint> held = decode_frontier_checkpoint(std::vector<unsigned char>(text.begin(), text.end()));
  if (!held.ok()) return std::nullopt;
  return std::move(*held);
}

// The listing of the uninterrupted search in `pairing` and `format`, computed once.
const std::string& uninterrupted(const std::string& pairing, const std::string& format) {
  static std::map<std::string, std::string> listings;
  const std::string key = pairing + "/" + format;
  if (const auto found = listings.find(key); found != listings.end()) return found->second;
  const child_result whole = vpexplore(with(search, {"--pairing", pairing, "--format", format, "--threads", "4"}));
  EXPECT_EQ(whole.exit_status(), 0) << whole.err;
  return listings[key] = whole.out;
}

}  // namespace

// Stopped by SIGTERM or SIGHUP once K slots are saved (K = 0: before any has ended), the search saves
// on its way out, says how far it got and how to continue, and leaves no output; killed by SIGKILL,
// its last periodic save stays. Either resumes to the uninterrupted bytes, and the checkpoint then
// holds every slot. The command it shows runs in the shell as shown.
TEST(ExplorerFrontierCheckpoint, StoppedSearchesResumeToTheSameBytes) {
  const struct {
    int signal_number;
    const char* pairing;
    const char* threads;
    std::size_t slots_saved;  // the signal comes once the checkpoint holds at least these
    const char* resume_threads;
    const char* format;
  } cases[] = {
      {SIGTERM, "direct", "1", 1, "4", "tsv"},  {SIGHUP, "crossed", "4", 4, "1", "csv"},
      {SIGTERM, "crossed", "1", 0, "4", "json"}, {SIGHUP, "direct", "2", 6, "4", "json"},
      {SIGKILL, "crossed", "1", 2, "4", "tsv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pairing) + " signal " + std::to_string(c.signal_number) + " after " +
                 std::to_string(c.slots_saved));
    const scratch_folder scratch;
    const auto checkpoint = scratch.path() / "search's.ck";
    const auto output = scratch.path() / "frontier.out";
    const auto said = scratch.path() / "said.txt";
    write_file(said, "");
    const pid_t pid =
        start_detached(VPEXPLORE_PATH,
                       with(search, {"--pairing", c.pairing, "--threads", c.threads, "--checkpoint", checkpoint.string(),
                                     "--checkpoint-every", "0.001", "-o", output.string()}),
                       said.string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      const std::optional<frontier_checkpoint> held = frontier_checkpoint_at(checkpoint);
      if (held && held->finished.size() >= c.slots_saved) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, c.signal_number);
    const child_result ended = wait_for(pid);
    ASSERT_EQ(ended.signal_number(), c.signal_number) << describe_wait_status(ended.wait_status);
    const std::optional<frontier_checkpoint> saved = frontier_checkpoint_at(checkpoint);
    ASSERT_TRUE(saved);
    EXPECT_GE(saved->finished.size(), c.slots_saved);
    ASSERT_LT(saved->finished.size(), 12u) << "the search should be stopped mid-way";
    EXPECT_FALSE(std::filesystem::exists(output));
    if (c.signal_number != SIGKILL) {
      EXPECT_EQ(scratch.names(), (std::vector<std::string>{"said.txt", "search's.ck"})) << "no temporary is left";
      const std::string text = read_file(said);
      EXPECT_NE(text.find("vpexplore: frontier interrupted at "), std::string::npos) << text;
      EXPECT_NE(text.find(" (" + std::to_string(saved->finished.size()) + " of 12 slots done); its checkpoint is saved in " +
                          checkpoint.string() + "\n"),
                std::string::npos)
          << text;
      EXPECT_EQ(text.find("frontier of"), std::string::npos) << "no summary of a finished search: " << text;
    }
    ::chmod(checkpoint.c_str(), 0640);
    if (c.signal_number == SIGTERM && c.slots_saved == 1) {
      const std::string lead = "vpexplore: continue it with: ";
      const std::string text = read_file(said);
      const std::size_t at = text.find(lead);
      ASSERT_NE(at, std::string::npos) << text;
      const std::string command = text.substr(at + lead.size(), text.find('\n', at) - at - lead.size());
      const std::string quoted = "'" + scratch.path().string();
      EXPECT_EQ(command, "vpexplore frontier --resume " + quoted + "/search'\\''s.ck' -o " + scratch.path().string() +
                             "/frontier.out --threads 1 --checkpoint-every 0.001");
      const std::string bin = std::filesystem::path(VPEXPLORE_PATH).parent_path().string();
      child_options shell;
      shell.arguments = {"-c", "PATH=\"$1:$PATH\" && " + command, "sh", bin};
      const child_result resumed = run_child("/bin/sh", shell);
      ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
    } else {
      const child_result resumed = vpexplore({"frontier", "--resume", checkpoint.string(), "--threads",
                                              c.resume_threads, "--format", c.format, "-o", output.string()});
      ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
    }
    EXPECT_EQ(read_file(output), uninterrupted(c.pairing, c.format));
    const std::optional<frontier_checkpoint> complete = frontier_checkpoint_at(checkpoint);
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->finished.size(), 12u) << "a resumed search keeps checkpointing into its file";
    struct stat info {};
    ASSERT_EQ(::stat(checkpoint.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "saves keep the checkpoint's mode";
  }
}

// A slot the time limit stopped is not saved (its result depends on the clock): a search whose every
// slot began after its limit keeps only the slots proven empty, and its resumption without a limit
// gives the uninterrupted bytes; its log says it resumes and from how many slots, and notes its saves.
TEST(ExplorerFrontierCheckpoint, SlotsTheTimeLimitStoppedAreSearchedAgain) {
  const scratch_folder scratch;
  const auto checkpoint = scratch.path() / "ck";
  const child_result limited = vpexplore(
      with(search, {"--threads", "1", "--time-limit", "0.001", "--checkpoint", checkpoint.string()}));
  ASSERT_EQ(limited.exit_status(), 0) << limited.err;
  EXPECT_NE(limited.err.find("did not reach the tolerance in the time limit"), std::string::npos) << limited.err;
  const std::optional<frontier_checkpoint> saved = frontier_checkpoint_at(checkpoint);
  ASSERT_TRUE(saved);
  ASSERT_LT(saved->finished.size(), 12u);
  for (const frontier_slot& slot : saved->finished) EXPECT_EQ(slot.status, slot_status::empty) << slot.slot;
  const child_result resumed =
      vpexplore({"frontier", "--resume", checkpoint.string(), "--threads", "2", "--progress", "log"});
  ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
  EXPECT_EQ(resumed.out, uninterrupted("direct", "tsv"));
  EXPECT_NE(resumed.err.find("vpexplore: frontier resumes " + checkpoint.string() + ": 12 slots, vp window 0:0.1, " +
                             "direct pairing, tolerance 1e-09, at most 3000 boxes a slot; " +
                             std::to_string(saved->finished.size()) + " of 12 slots done; 2 threads; checkpoint " +
                             checkpoint.string() + " every 60 s\n"),
            std::string::npos)
      << resumed.err;
  EXPECT_NE(resumed.err.find("vpexplore: checkpoint saved in " + checkpoint.string() + " (12 of 12 slots done)\n"),
            std::string::npos)
      << resumed.err;
  ASSERT_TRUE(frontier_checkpoint_at(checkpoint));
  EXPECT_EQ(frontier_checkpoint_at(checkpoint)->finished.size(), 12u);
}

// One running search holds its checkpoint: another that names it is refused while it runs.
TEST(ExplorerFrontierCheckpoint, ACheckpointIsHeldByOneSearchAtATime) {
  const scratch_folder scratch;
  const auto checkpoint = scratch.path() / "ck";
  const pid_t pid = start_detached(VPEXPLORE_PATH, {"frontier", "--threads", "1", "--checkpoint", checkpoint.string()});
  while (!frontier_checkpoint_at(checkpoint)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const child_result resumed = vpexplore({"frontier", "--resume", checkpoint.string()});
  EXPECT_EQ(resumed.exit_status(), 2);
  EXPECT_EQ(resumed.err, "vpexplore: cannot resume " + checkpoint.string() + ": in use by a running search\n");
  const child_result again = vpexplore({"frontier", "--checkpoint", checkpoint.string()});
  EXPECT_EQ(again.exit_status(), 2);
  EXPECT_EQ(again.err, "vpexplore: --checkpoint " + checkpoint.string() + " is in use by a running search\n");
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_for(pid).signal_number(), SIGTERM);
}

// Each refusal is one line and touches no file; settings that agree with the checkpoint are taken,
// and a finished search resumes to its listing without searching again.
TEST(ExplorerFrontierCheckpoint, RefusedCheckpointsAndOptionsLeaveEveryFileAsItWas) {
  const scratch_folder folder;
  const auto at = [&](const std::string& name) { return (folder.path() / name).string(); };
  const std::vector<std::string> small{"frontier", "--slots", "5", "--vp-range", "0:0.2", "--max-boxes", "2000"};
  const child_result first = vpexplore(with(small, {"--checkpoint", at("ck")}));
  ASSERT_EQ(first.exit_status(), 0) << first.err;
  const std::string bytes = read_file(at("ck"));
  std::string flipped = bytes;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
  write_file(at("damaged"), flipped);
  write_file(at("listing"), first.out);
  ASSERT_EQ(vpexplore({"scan", "--points", "4", "--slots", "10", "--checkpoint", at("scan.ck")}).exit_status(), 0);
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  const std::string usage = "\nRun 'vpexplore frontier --help' for more information.\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--resume", at("missing")}, 2, "cannot resume " + at("missing") + ": No such file or directory\n"},
      {{"--resume", at("damaged")}, 2, "cannot resume " + at("damaged") + ": damaged (checksum mismatch)\n"},
      {{"--resume", at("listing")}, 2, "cannot resume " + at("listing") + ": not a vpexplore frontier checkpoint\n"},
      {{"--resume", at("scan.ck")}, 2, "cannot resume " + at("scan.ck") + ": not a vpexplore frontier checkpoint\n"},
      {{"--resume", at("ck"), "--slots", "6"}, 2, "--resume " + at("ck") + ": --slots 6 against 5 in the checkpoint\n"},
      {{"--resume", at("ck"), "--pairing", "crossed"},
       2,
       "--resume " + at("ck") + ": --pairing crossed against direct in the checkpoint\n"},
      {{"--resume", at("ck"), "--max-boxes", "2001"},
       2,
       "--resume " + at("ck") + ": --max-boxes 2001 against 2000 in the checkpoint\n"},
      {{"--resume", at("fifo")}, 2, "cannot resume " + at("fifo") + ": not a regular file\n"},
      {{"--resume", at("ck"), "-o", at("ck")}, 2, "-o " + at("ck") + " and --resume " + at("ck") + " are the same file\n"},
      {{"--resume", at("ck"), "--checkpoint", at("other")},
       2,
       "--checkpoint: a resumed search keeps checkpointing into " + at("ck") + "\n"},
      {with(small, {"--checkpoint", at("ck")}),
       2,
       "--checkpoint " + at("ck") + " holds a checkpoint of this search: continue it with --resume, or remove the file\n"},
      {{"--checkpoint", at("listing")}, 2, "--checkpoint " + at("listing") + " already exists; it is not overwritten\n"},
      {{"--checkpoint", at("fifo")}, 2, "--checkpoint " + at("fifo") + " is not a regular file\n"},
      {{"--checkpoint", at("p.png"), "--plot", at("p.png")},
       2,
       "--plot " + at("p.png") + " and --checkpoint " + at("p.png") + " are the same file\n"},
      {{"--checkpoint", at("nowhere/ck")}, 1, "cannot write checkpoint " + at("nowhere/ck") + ": No such file or directory\n"},
      {{"--checkpoint-every", "5"}, 2, "--checkpoint-every needs --checkpoint or --resume" + usage},
      {{"--checkpoint", at("new"), "--certificate", at("cert")},
       2,
       "--certificate cannot be written by a checkpointed search (--checkpoint, --resume)" + usage},
      {{"--resume", at("ck"), "--verify", at("cert")},
       2,
       "--verify searches nothing, so it takes no --checkpoint or --resume" + usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    child_options bounded;
    bounded.kill_after_seconds = 20;  // a run that waits on the FIFO is ended, and fails below
    const child_result refused = vpexplore(c.args[0] == "frontier" ? c.args : with({"frontier"}, c.args), bounded);
    EXPECT_EQ(refused.exit_status(), c.status);
    EXPECT_EQ(refused.err, "vpexplore: " + c.err);
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"ck", "damaged", "fifo", "listing", "scan.ck"}));
  EXPECT_EQ(read_file(at("ck")), bytes);
  EXPECT_EQ(read_file(at("damaged")), flipped);

  const child_result agreeing = vpexplore({"frontier", "--resume", at("ck"), "--slots", "5", "--tolerance", "1e-9"});
  EXPECT_EQ(agreeing.exit_status(), 0) << agreeing.err;
  EXPECT_EQ(agreeing.out, first.out);
}

}  // namespace vpscan
