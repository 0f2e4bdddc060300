// vpexplore-mpi frontier under mpirun: the bytes of the single-process search for one to three ranks
// (each searching its share of the slots), and a stop that ends every rank with nothing written.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "io/frontier_checkpoint.hpp"
#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

std::vector<std::string> mpi_environment() {
  std::vector<std::string> env = inherited_environment_with("OMPI_ALLOW_RUN_AS_ROOT=1");
  env.push_back("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1");
  return env;
}

std::vector<std::string> mpirun_args(int ranks, const std::vector<std::string>& args) {
  return with({"--oversubscribe", "--bind-to", "none", "-n", std::to_string(ranks), VPEXPLORE_MPI_PATH}, args);
}

child_result mpirun(int ranks, const std::vector<std::string>& args) {
  child_options options;
  options.arguments = mpirun_args(ranks, args);
  options.environment = mpi_environment();
  return run_child(MPIRUN_PATH, options);
}

// The vpexplore-mpi processes whose command line holds `word` (the ranks of one test's job).
std::vector<pid_t> ranks_with(const std::string& word) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string program;
    if (!std::getline(cmdline, program, '\0') || program != VPEXPLORE_MPI_PATH) continue;
    for (std::string item; std::getline(cmdline, item, '\0');) {
      if (item == word) {
        found.push_back(static_cast<pid_t>(std::stoi(name)));
        break;
      }
    }
  }
  return found;
}

// The slots go to ranks in turn: fewer slots than ranks, open slots (whose warning rank 0 reports as
// vpexplore does), both pairings, a vp window and every format, on one to three ranks.
TEST(MpiFrontier, OneToThreeRanksGiveTheSingleProcessBytes) {
  const struct {
    int ranks;
    std::vector<std::string> settings;
  } cases[] = {
      {1, {"--slots", "7", "--tolerance", "1e-4", "--threads", "2"}},
      {2, {"--slots", "9", "--tolerance", "1e-3", "--pairing", "crossed", "--format", "json", "--threads", "1"}},
      {2, {"--slots", "5", "--tolerance", "1e-3", "--vp-range", "0.05:0.2", "--format", "csv", "--threads", "2"}},
      {3, {"--slots", "2", "--tolerance", "1e-4", "--pairing", "crossed", "--threads", "1"}},
      {3, {"--slots", "11", "--tolerance", "1e-4", "--max-boxes", "60", "--threads", "2"}},
      {3, {"--slots", "6", "--tolerance", "1e-3", "--vp-range", "0.08:0.1", "--pairing", "crossed", "--threads", "2"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> args = with({"frontier"}, c.settings);
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks: " + ::testing::PrintToString(args));
    const child_result single = vpexplore(args);
    ASSERT_EQ(single.exit_status(), 0) << single.err;
    const child_result spread = mpirun(c.ranks, args);
    EXPECT_EQ(spread.exit_status(), 0) << spread.err;
    EXPECT_EQ(spread.out, single.out);
    EXPECT_EQ(spread.err, single.err);
  }
}

// Rank 0's log says who searches as vpexplore-mpi scan does: ranks x threads in its first line,
// every rank's threads in its summary.
TEST(MpiFrontier, TheLogNamesRanksAndThreads) {
  const child_result logged = mpirun(3, {"frontier", "--slots", "3", "--vp-range", "0:0.1", "--tolerance", "1e-3",
                                         "--threads", "2", "--progress", "log"});
  ASSERT_EQ(logged.exit_status(), 0) << logged.err;
  EXPECT_NE(logged.err.find("at most 4000000 boxes a slot; 3 ranks x 2 threads\n"), std::string::npos) << logged.err;
  EXPECT_NE(logged.err.find(" on 6 threads: "), std::string::npos) << logged.err;
}

// The file written with -o is the same bytes too.
TEST(MpiFrontier, TheOutputFileHasTheSingleProcessBytes) {
  const scratch_folder folder;
  const auto output = folder.path() / "frontier.tsv";
  const std::vector<std::string> settings{"frontier", "--slots", "6", "--tolerance", "1e-4", "--threads", "1"};
  const child_result single = vpexplore(settings);
  ASSERT_EQ(single.exit_status(), 0) << single.err;
  const child_result spread = mpirun(3, with(settings, {"-o", output.string()}));
  EXPECT_EQ(spread.exit_status(), 0) << spread.err;
  EXPECT_EQ(read_file(output), single.out);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"frontier.tsv"});
}

// The ranks send each slot's boxes to rank 0 with its result (a slot's in chunks: two of these slots
// set aside more than 10000), and rank 0 writes the single-process certificate byte for byte, for
// one to three ranks and both pairings; --verify under mpirun re-proves it.
TEST(MpiFrontier, TheCertificateHasTheSingleProcessBytes) {
  const scratch_folder folder;
  const struct {
    int ranks;
    const char* pairing;
    const char* threads;
  } cases[] = {{1, "direct", "2"}, {2, "crossed", "1"}, {3, "direct", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks, " + c.pairing);
    const std::vector<std::string> search{"frontier", "--slots",     "4",      "--vp-range", "0:0.1",
                                          "--tolerance", "1e-3", "--pairing", c.pairing};
    const auto single = folder.path() / (std::string("single-") + c.pairing);
    if (!std::filesystem::exists(single)) {
      ASSERT_EQ(vpexplore(with(search, {"--certificate", single.string()})).exit_status(), 0);
    }
    const auto spread = folder.path() / "spread";
    const child_result written = mpirun(c.ranks, with(search, {"--threads", c.threads, "--certificate", spread.string()}));
    ASSERT_EQ(written.exit_status(), 0) << written.err;
    EXPECT_TRUE(read_file(spread) == read_file(single)) << "the certificates differ";
    if (c.ranks == 2) {
      const child_result verified = mpirun(2, with(search, {"--verify", spread.string()}));
      EXPECT_EQ(verified.exit_status(), 0) << verified.err;
      EXPECT_EQ(verified.out, "certificate of 4 slots: every L re-proved\n");
    }
  }
}

// A stop in the middle of the search (SIGUSR1, which mpirun forwards to every rank at once) ends
// every rank by the signal: rank 0 says the search was interrupted and nothing was written, and
// neither the output nor its temporary is left.
TEST(MpiFrontier, AStopEndsEveryRankWithNothingWritten) {
  const scratch_folder folder;
  const auto output = folder.path() / "frontier.tsv";
  const auto log = folder.path() / "stderr.txt";
  std::ofstream(log).close();
  const std::vector<std::string> args = mpirun_args(3, {"frontier", "--slots", "400", "--tolerance", "1e-10",
                                                        "--threads", "1", "--progress", "log", "-o", output.string()});
  std::vector<std::string> env_args = {"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1", MPIRUN_PATH};
  env_args.insert(env_args.end(), args.begin(), args.end());
  const pid_t pid = start_detached("/usr/bin/env", env_args, log.string());  // env execs mpirun: the same pid
  // Rank 0 starts its log once every rank has been told to search.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read_file(log).find("frontier starts") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(read_file(log).find("frontier starts"), std::string::npos) << read_file(log);
  EXPECT_EQ(ranks_with(output.string()).size(), 3u) << "mpirun started three ranks";
  ::kill(pid, SIGUSR1);
  // A job that does not end is killed after a while, and the status check below fails instead of
  // the test hanging.
  std::atomic<bool> ended_yet{false};
  std::thread watchdog([&] {
    for (int k = 0; k < 300 && !ended_yet.load(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended_yet.load()) ::kill(pid, SIGKILL);
  });
  const child_result ended = wait_for(pid);
  ended_yet.store(true);
  watchdog.join();
  EXPECT_NE(ended.exit_status(), 0) << describe_wait_status(ended.wait_status);
  EXPECT_NE(ended.wait_status & 0x7f, SIGKILL) << "the job ended on the stop, not on the watchdog";
  const std::string err = read_file(log);
  EXPECT_NE(err.find("vpexplore: the frontier search was interrupted by SIGUSR1; nothing was written\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(folder.names(), std::vector<std::string>{"stderr.txt"}) << "no output and no temporary file is left";
  EXPECT_EQ(ranks_with(output.string()), std::vector<pid_t>{}) << "no rank outlives the job";
}

// A checkpointed search stopped through mpirun (SIGUSR1, which it forwards to every rank at once),
// or by a signal to one rank alone, saves the slots every rank finished and names the command that
// continues it; the checkpoint resumes on another number of ranks, or in vpexplore, to the
// single-process bytes, and then holds every slot.
TEST(MpiFrontier, AStoppedCheckpointedSearchResumesOnAnyRanks) {
  const std::vector<std::string> search{"frontier", "--slots", "16", "--vp-range", "0:0.1", "--max-boxes", "5000"};
  const child_result single = vpexplore(search);
  ASSERT_EQ(single.exit_status(), 0) << single.err;
  const struct {
    int ranks;
    int signal_number;
    int to_rank;       // the rank the signal goes to alone; -1: mpirun
    int resume_ranks;  // 0: vpexplore
  } cases[] = {{3, SIGUSR1, -1, 1}, {3, SIGTERM, 2, 0}, {2, SIGTERM, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ranks) + " ranks, signal " + std::to_string(c.signal_number) + " to rank " +
                 std::to_string(c.to_rank));
    const scratch_folder folder;
    const auto checkpoint = folder.path() / "frontier.ck";
    const auto log = folder.path() / "stderr.txt";
    std::ofstream(log).close();
    const std::vector<std::string> args =
        mpirun_args(c.ranks, with(search, {"--threads", "1", "--checkpoint", checkpoint.string(), "--checkpoint-every",
                                           "0.001"}));
    std::vector<std::string> env_args = {"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1", MPIRUN_PATH};
    env_args.insert(env_args.end(), args.begin(), args.end());
    const pid_t pid = start_detached("/usr/bin/env", env_args, log.string());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto saved_slots = [&] {
      const std::string bytes = read_file(checkpoint);
      const checked<frontier_checkpoint> held =
          decode_frontier_checkpoint(std::vector<unsigned char>(bytes.begin(), bytes.end()));
      return held.ok() ? held->finished.size() : 0;
    };
    while ((!std::filesystem::exists(checkpoint) || saved_slots() < 2) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<pid_t> ranks = ranks_with(checkpoint.string());
    ASSERT_EQ(ranks.size(), static_cast<std::size_t>(c.ranks));
    pid_t target = pid;
    for (const pid_t rank : ranks) {
      std::ifstream environ("/proc/" + std::to_string(rank) + "/environ");
      for (std::string item; std::getline(environ, item, '\0');) {
        if (item == "OMPI_COMM_WORLD_RANK=" + std::to_string(c.to_rank)) target = rank;
      }
    }
    ASSERT_TRUE(c.to_rank < 0 || target != pid) << "rank " << c.to_rank << " not found";
    ::kill(target, c.signal_number);
    std::atomic<bool> ended_yet{false};
    std::thread watchdog([&] {
      for (int k = 0; k < 300 && !ended_yet.load(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!ended_yet.load()) ::kill(pid, SIGKILL);
    });
    const child_result ended = wait_for(pid);
    ended_yet.store(true);
    watchdog.join();
    EXPECT_NE(ended.exit_status(), 0) << describe_wait_status(ended.wait_status);
    EXPECT_NE(ended.wait_status & 0x7f, SIGKILL) << "the job ended on the stop, not on the watchdog";
    const std::string err = read_file(log);
    const std::size_t saved = saved_slots();
    EXPECT_GE(saved, 2u);
    ASSERT_LT(saved, 16u) << "the search should be stopped mid-way: " << err;
    EXPECT_NE(err.find("vpexplore: frontier interrupted at "), std::string::npos) << err;
    std::string how_far = std::to_string(saved);
    how_far += " of 16 slots done); its checkpoint is saved in ";
    how_far += checkpoint.string();
    EXPECT_NE(err.find(how_far), std::string::npos) << err;
    std::string command = "vpexplore: continue it with: mpirun -n ";
    command += std::to_string(c.ranks);
    command += " vpexplore-mpi frontier --resume ";
    command += checkpoint.string();
    command += " --threads 1 --checkpoint-every 0.001\n";
    EXPECT_NE(err.find(command), std::string::npos) << err;
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"frontier.ck", "stderr.txt"}));
    EXPECT_EQ(ranks_with(checkpoint.string()), std::vector<pid_t>{}) << "no rank outlives the job";
    const std::vector<std::string> resume{"frontier", "--resume", checkpoint.string(), "--threads", "2"};
    const child_result resumed = c.resume_ranks == 0 ? vpexplore(resume) : mpirun(c.resume_ranks, resume);
    EXPECT_EQ(resumed.exit_status(), 0) << resumed.err;
    EXPECT_EQ(resumed.out, single.out);
    EXPECT_EQ(saved_slots(), 16u) << "the resumed search keeps checkpointing into its file";
  }
}

}  // namespace

}  // namespace vpscan
