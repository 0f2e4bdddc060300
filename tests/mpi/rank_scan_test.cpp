// vpexplore-mpi under mpirun: the bytes of the single-process scan for every rank and thread count,
// over shared memory and over TCP; a killed rank and a stopped job leave a checkpoint that resumes.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <variant>

#include "io/checkpoint.hpp"
#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

// mpirun as root on an oversubscribed machine, with `ranks` processes of vpexplore-mpi.
std::vector<std::string> mpirun_args(int ranks, const std::vector<std::string>& mca, const std::vector<std::string>& args) {
  std::vector<std::string> all{"--oversubscribe", "--bind-to", "none", "-n", std::to_string(ranks)};
  all.insert(all.end(), mca.begin(), mca.end());
  all.push_back(VPEXPLORE_MPI_PATH);
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

child_options mpirun_options(const std::vector<std::string>& arguments) {
  child_options options;
  options.arguments = arguments;
  std::vector<std::string> env = inherited_environment_with("OMPI_ALLOW_RUN_AS_ROOT=1");
  env.push_back("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1");
  options.environment = env;
  return options;
}

child_result mpirun(int ranks, const std::vector<std::string>& args, const std::vector<std::string>& mca = {}) {
  return run_child(MPIRUN_PATH, mpirun_options(mpirun_args(ranks, mca, args)));
}

// The pid of the process of rank `rank` among mpirun's children, or 0.
pid_t rank_process(pid_t mpirun_pid, int rank) {
  const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent != mpirun_pid) continue;
    std::ifstream environ(entry.path() / "environ");
    for (std::string item; std::getline(environ, item, '\0');) {
      if (item == wanted) return static_cast<pid_t>(std::stoi(name));
    }
  }
  return 0;
}

pid_t start_mpirun(int ranks, const std::vector<std::string>& args) {
  const child_options options = mpirun_options(mpirun_args(ranks, {}, args));
  std::vector<std::string> with_env{"env"};
  with_env.insert(with_env.end(), options.environment->end() - 2, options.environment->end());
  with_env.push_back(MPIRUN_PATH);
  with_env.insert(with_env.end(), options.arguments.begin(), options.arguments.end());
  return start_detached("/usr/bin/env", std::vector<std::string>(with_env.begin() + 1, with_env.end()));
}

// Each rank and thread count gets other settings, so that both pairings, both moments, the three
// formats and a zoomed box all meet several rank counts. The grid of 2.25 million small units gives
// each rank's chunks hundreds of runs, which the ranks hand on to rank 0 unasked as they sweep.
TEST(MpiScan, EveryRankAndThreadCountGivesTheSingleProcessBytes) {
  const struct {
    int ranks;
    const char* threads;
    std::vector<std::string> settings;
  } cases[] = {
      {1, "1", {"--points", "14", "--slots", "300"}},
      {1, "2", {"--points", "13", "--pairing", "crossed", "--moment", "accurate", "--format", "json"}},
      {2, "1", {"--points", "15", "--slots", "700", "--pairing", "crossed", "--format", "csv"}},
      {2, "2", {"--points", "16", "--moment", "accurate"}},
      {3, "1", {"--points", "12", "--slots", "1", "--moment", "accurate", "--pairing", "crossed"}},
      {3, "2", {"--points", "17", "--slots", "2000", "--format", "json"}},
      {3, "2",  // a zoomed box with a vp window
       {"--points", "12", "--axis", "a_0=0:0.1:9", "--axis", "b_0=0:0.15:7", "--axis", "beta_1=0.9:1", "--vp-range",
        "0.07:0.0834", "--slots", "200", "--moment", "accurate", "--format", "json"}},
      {4, "1", {"--points", "11", "--pairing", "crossed", "--format", "csv"}},
      {4, "2", {"--points", "18", "--slots", "500", "--moment", "accurate"}},
      {3, "1",
       {"--axis", "a_0=0:1:1500", "--axis", "b_0=0:1:1500", "--points", "2", "--slots", "300", "--moment", "accurate"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"scan", "--threads", c.threads};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks: " + ::testing::PrintToString(args));
    const child_result single = vpexplore(args);
    ASSERT_EQ(single.exit_status(), 0) << single.err;
    const child_result spread = mpirun(c.ranks, args);
    EXPECT_EQ(spread.exit_status(), 0) << spread.err;
    EXPECT_EQ(spread.out, single.out);
    EXPECT_EQ(spread.err, "");
  }
}

// Between nodes the ranks talk over TCP: the same bytes.
TEST(MpiScan, OverTcpGivesTheSingleProcessBytes) {
  const std::vector<std::string> args{"scan", "--points", "20", "--threads", "2", "--moment", "accurate"};
  const child_result single = vpexplore(args);
  const child_result spread = mpirun(3, args, {"--mca", "btl", "self,tcp"});
  EXPECT_EQ(spread.exit_status(), 0) << spread.err;
  EXPECT_EQ(spread.out, single.out);
}

// A rank killed mid-run ends the job with a non-zero status, no output file and no temporary (rank 0
// removes them as the job is stopped); while it ran, rank 0 held the checkpoint against a second
// scan. The last checkpoint is intact and resumes, on other rank and thread counts, to the single-process bytes. A job stopped
// by SIGUSR1 (what the Slurm script sends: mpirun forwards it at once, while its SIGTERM reaches the
// ranks only a second later) saves a fresh checkpoint of all ranks, more than the last periodic one,
// which plain vpexplore resumes.
void expect_resumable_after_interruption(bool kill_rank) {
  {
    SCOPED_TRACE(kill_rank ? "rank 1 killed" : "mpirun stopped by SIGUSR1");
    // Long enough (about 2.5 s on three ranks of one thread on a fast machine) that the job is still
    // running when the test, itself slowed by a loaded machine, stops it.
    const std::vector<std::string> grid{"--points", "400", "--slots", "400", "--moment", "accurate"};
    std::vector<std::string> single_args{"scan", "--threads", "4"};
    single_args.insert(single_args.end(), grid.begin(), grid.end());
    const child_result single = vpexplore(single_args);
    ASSERT_EQ(single.exit_status(), 0) << single.err;
    const scratch_folder folder;
    const auto checkpoint = folder.path() / "scan.ckpt";
    const auto output = folder.path() / "scan.tsv";
    std::vector<std::string> args{"scan", "--threads", "1", "--checkpoint", checkpoint.string(),
                                  "--checkpoint-every", kill_rank ? "0.02" : "0.2", "-o", output.string()};
    args.insert(args.end(), grid.begin(), grid.end());
    const pid_t pid = start_mpirun(3, args);  // env execs mpirun: the same pid
    ASSERT_TRUE(wait_for_progress(checkpoint));
    const std::uint64_t seen = checkpoint_at(checkpoint)->finished.count();
    // Rank 0 holds the checkpoint while the job runs: a second scan of it is refused.
    const child_result second = vpexplore({"scan", "--resume", checkpoint.string()});
    EXPECT_EQ(second.exit_status(), 2);
    EXPECT_EQ(second.err, "vpexplore: cannot resume " + checkpoint.string() + ": in use by a running scan\n");
    if (kill_rank) {
      const pid_t victim = rank_process(pid, 1);
      ASSERT_NE(victim, 0);
      ::kill(victim, SIGKILL);
    } else {
      ::kill(pid, SIGUSR1);
    }
    const child_result ended = wait_for(pid);
    EXPECT_NE(ended.wait_status, 0) << describe_wait_status(ended.wait_status);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"scan.ckpt"}) << "no output and no temporary file is left";
    const std::optional<sweep_state> saved = checkpoint_at(checkpoint);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->complete());
    if (!kill_rank) {
      EXPECT_GT(saved->finished.count(), seen) << "the stop saves a fresh checkpoint";
    }

    const child_result resumed =
        kill_rank ? mpirun(2, {"scan", "--resume", checkpoint.string(), "--threads", "2", "-o", output.string()})
                  : vpexplore({"scan", "--resume", checkpoint.string(), "--threads", "3", "-o", output.string()});
    ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
    EXPECT_EQ(read_file(output), single.out);
  }
}

TEST(MpiScan, KilledRankLeavesAResumableCheckpoint) { expect_resumable_after_interruption(true); }
TEST(MpiScan, StoppedJobSavesAFreshCheckpoint) { expect_resumable_after_interruption(false); }

// A rank that lives but does not answer the stop (held by SIGSTOP): rank 0 gives up after its bound,
// saves its own units and the other ranks' latest reports, which resume to the single-process bytes,
// and ends every rank, so the job ends instead of hanging; the status is the saved stop's.
TEST(MpiScan, SilentRankIsEndedAndTheStopStillSaves) {
  // A job of about 4 s on three idle cores: under a heavy load rank 2 must still be sweeping when it
  // is held (at 400 points, 1.7 s, it had sometimes finished its share, and the job then waited).
  const std::vector<std::string> grid{"--points", "560", "--slots", "400", "--moment", "accurate"};
  const child_result single = vpexplore(with({"scan", "--threads", "2"}, grid));
  ASSERT_EQ(single.exit_status(), 0) << single.err;
  const scratch_folder folder;
  const auto checkpoint = folder.path() / "scan.ckpt";
  const std::vector<std::string> args = with({"scan", "--threads", "1", "--checkpoint", checkpoint.string(),
                                              "--checkpoint-every", "0.02", "-o", (folder.path() / "scan.tsv").string()},
                                             grid);
  const pid_t pid = start_mpirun(3, args);
  ASSERT_TRUE(wait_for_progress(checkpoint));
  const pid_t silent = rank_process(pid, 2);
  ASSERT_NE(silent, 0);
  ::kill(silent, SIGSTOP);
  const std::uint64_t seen = checkpoint_at(checkpoint)->finished.count();
  const auto stopped_at = std::chrono::steady_clock::now();
  ::kill(pid, SIGUSR1);
  // Should the rank be held after its last unit (rank 0 would then wait in MPI_Finalize), it is let
  // go after a while, and the check below fails instead of the test hanging.
  std::atomic<bool> ended_yet{false}, released{false};
  std::thread watchdog([&] {
    for (int k = 0; k < 800 && !ended_yet.load(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended_yet.load()) {
      released.store(true);
      ::kill(silent, SIGCONT);
    }
  });
  const child_result ended = wait_for(pid);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - stopped_at;
  ended_yet.store(true);
  watchdog.join();
  ::kill(silent, SIGCONT);  // if mpirun left it
  EXPECT_EQ(ended.exit_status(), 75) << describe_wait_status(ended.wait_status);
  EXPECT_GT(took.count(), 9.0);
  EXPECT_FALSE(released.load()) << "the job ended only once the silent rank was let go, after " << took.count() << " s";
  const std::optional<sweep_state> saved = checkpoint_at(checkpoint);
  ASSERT_TRUE(saved);
  EXPECT_GE(saved->finished.count(), seen);
  const child_result resumed = vpexplore({"scan", "--resume", checkpoint.string(), "--threads", "2"});
  ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
  EXPECT_EQ(resumed.out, single.out);
}

// An option refused on rank 0 ends every rank: one line of ours, a non-zero status, no hang.
TEST(MpiScan, RefusedScanEndsEveryRank) {
  const scratch_folder folder;
  const std::string missing = (folder.path() / "missing.ckpt").string();
  const child_result refused = mpirun(3, {"scan", "--resume", missing});
  EXPECT_EQ(refused.exit_status(), 2);
  EXPECT_NE(refused.err.find("vpexplore: cannot resume " + missing + ": No such file or directory\n"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out, "");
}

// Ranks started with different command lines (mpirun's "A : B" form), or with one refused, all end
// at once: one line of ours, status 2. Each job runs under timeout(1), so a hang fails in seconds.
TEST(MpiScan, RanksThatDisagreeOnTheCommandLineEndAtOnce) {
  const std::vector<std::string> scan30{"scan", "--points", "30"};
  const struct {
    std::vector<std::vector<std::string>> ranks;  // the command line of each group of one rank
    std::string line;                             // the one line of ours on standard error
  } cases[] = {
      {{{"scan", "--points", "120"}, {"scan", "--points", "1"}},  // rank 1 alone refuses its options
       "the ranks were not all started with the same command line"},
      {{scan30, {"point", "0.1", "0.2", "0.3", "0.4", "0.5"}}, "the ranks were not all started with the same command line"},
      {{{"scan", "--points", "0"}, scan30, scan30},  // rank 0 alone refuses its options
       "the ranks were not all started with the same command line"},
      {{{"scan", "--points", "0"}, {"scan", "--points", "0"}, {"scan", "--points", "0"}},  // all refuse, as vpexplore does
       "--points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ranks));
    std::vector<std::string> args{"-k", "5", "30", MPIRUN_PATH, "--oversubscribe", "--bind-to", "none"};
    for (const std::vector<std::string>& words : c.ranks) {
      if (args.back() != "none") args.push_back(":");
      args.insert(args.end(), {"-n", "1", VPEXPLORE_MPI_PATH});
      args.insert(args.end(), words.begin(), words.end());
    }
    const child_result ended = run_child("/usr/bin/timeout", mpirun_options(args));
    EXPECT_EQ(ended.exit_status(), 2) << describe_wait_status(ended.wait_status) << ended.err;
    std::size_t ours = 0;
    std::istringstream lines(ended.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("vpexplore: ", 0) == 0) {
        ++ours;
        EXPECT_NE(line.find(c.line), std::string::npos) << line;
      }
    }
    EXPECT_EQ(ours, 1u) << ended.err;
    EXPECT_EQ(ended.out, "");
  }
}

// A stop that reaches every rank the moment the output appears (the sweep is over, rank 0 has
// written its listing, MPI is ending) changes nothing: status 0 beside the complete output, never a
// rank ended by the signal beside it.
TEST(MpiScan, AStopAsTheOutputAppearsLeavesTheOutputAndStatusZero) {
  const std::vector<std::string> grid{"--points", "60", "--slots", "300"};
  const child_result single = vpexplore(with({"scan", "--threads", "1"}, grid));
  ASSERT_EQ(single.exit_status(), 0) << single.err;
  for (const bool checkpointed : {false, true}) {
    SCOPED_TRACE(checkpointed ? "checkpointed" : "no checkpoint");
    const scratch_folder folder;
    const auto output = folder.path() / "scan.tsv";
    std::vector<std::string> args = with({"scan", "--threads", "1", "-o", output.string()}, grid);
    if (checkpointed) args = with(args, {"--checkpoint", (folder.path() / "scan.ckpt").string()});
    const pid_t pid = start_mpirun(3, args);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(output) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int rank = 0; rank < 3; ++rank) {
      if (const pid_t victim = rank_process(pid, rank); victim != 0) ::kill(victim, SIGUSR1);
    }
    const child_result ended = wait_for(pid);
    EXPECT_EQ(ended.exit_status(), 0) << describe_wait_status(ended.wait_status);
    EXPECT_EQ(read_file(output), single.out);
  }
}

}  // namespace

}  // namespace vpscan
