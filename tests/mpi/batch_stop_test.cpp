// The Slurm batch scripts run as plain scripts (their Slurm settings from the environment, stand-ins
// for `scontrol` and `sbatch` that record their calls). cluster/vpscan.sbatch stopped by SIGUSR1 or
// SIGTERM at moments from its first instant to the middle of its longest units: every stop ends the
// job within a bound, saves a checkpoint that resumes to the single-process bytes, and requeues
// exactly when the scan reports a saved stop. cluster/vpscan-array.sbatch in its three roles (the
// submission, the parts, one of them stopped and requeued, and the merge): the scan's bytes.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <thread>

#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

using steady = std::chrono::steady_clock;

// A grid whose units are long by their size: 10 x 10 units of 2000^3 points, every one a seed
// unit (seed_units takes every index of an axis of 10), the four corner units about 2 s each on
// one thread and the whole scan about 4 s.
const std::vector<std::string> grid{"--points", "2000", "--axis", "a_0=0:1:10", "--axis", "b_0=0:1:10"};

// The single-process listing of the scripts' settings on `grid`, kept in tests/golden so that the
// stop cases, each a process of its own, do not scan it again; `GoldenIsTheSingleProcessListing`
// proves it against a fresh scan.
const std::string& single_listing() {
  static const std::string listing = read_file(BATCH_GRID_GOLDEN_PATH);
  return listing;
}

// True when process `pid` catches `signal` (its bit in /proc/PID/status, SigCgt).
bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (signal - 1) & 1u) != 0;
  }
  return false;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct stop_case {
  int ranks;
  double after;  // seconds after the script's traps are in place
  int signal;
};

std::string case_name(const ::testing::TestParamInfo<stop_case>& info) {
  const stop_case& c = info.param;
  return std::to_string(c.ranks) + "ranks_" + std::to_string(static_cast<int>(c.after * 1000)) + "ms_" +
         (c.signal == SIGUSR1 ? "USR1" : "TERM");
}

void PrintTo(const stop_case& c, std::ostream* out) {
  *out << c.ranks << " ranks, " << c.after << " s, " << (c.signal == SIGUSR1 ? "SIGUSR1" : "SIGTERM");
}

class BatchStop : public ::testing::TestWithParam<stop_case> {};

TEST(BatchStopGrid, GoldenIsTheSingleProcessListing) {
  const child_result single =
      vpexplore(with({"scan", "--threads", "4", "--moment", "accurate", "--format", "json"}, grid));
  ASSERT_EQ(single.exit_status(), 0) << single.err;
  EXPECT_EQ(single.out, single_listing());
}

TEST_P(BatchStop, EndsPromptlyWithACheckpointThatResumesToTheSameBytes) {
  const stop_case& c = GetParam();
  ASSERT_FALSE(single_listing().empty());
  const scratch_folder folder;
  const auto bin = folder.path() / "bin";
  std::filesystem::create_directory(bin);
  write_file(bin / "scontrol", "#!/bin/sh\necho \"$*\" >> " + quoted((folder.path() / "scontrol.calls").string()) + "\n");
  std::filesystem::permissions(bin / "scontrol", std::filesystem::perms::owner_all);
  const auto checkpoint = folder.path() / "scan.ckpt", output = folder.path() / "scan.json",
             log = folder.path() / "job.log";
  std::string options;
  for (std::size_t k = 2; k < grid.size(); ++k) {
    if (!options.empty()) options += ' ';
    options += grid[k];
  }
  const std::vector<std::string> environment{
      "PATH=" + bin.string() + ":" + std::getenv("PATH"), "VPSCAN_POINTS=2000", "VPSCAN_OPTIONS=" + options,
      "VPSCAN_CHECKPOINT=" + checkpoint.string(), "VPSCAN_OUTPUT=" + output.string(),
      "VPEXPLORE_MPI=" VPEXPLORE_MPI_PATH, "SLURM_NTASKS=" + std::to_string(c.ranks), "SLURM_CPUS_PER_TASK=1",
      "SLURM_JOB_ID=4242", "OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1",
      "OMPI_MCA_rmaps_base_oversubscribe=1"};
  std::string command = "exec env";
  for (const std::string& entry : environment) command.append(" ").append(quoted(entry));
  command.append(" bash ").append(quoted(VPSCAN_SBATCH_PATH)).append(" > ").append(quoted(log.string())).append(" 2>&1");
  const pid_t pid = start_detached("/bin/sh", {"-c", command});  // sh and env exec: the script's pid
  const auto ready_by = steady::now() + std::chrono::seconds(10);
  while (!catches(pid, SIGUSR1) && steady::now() < ready_by) std::this_thread::sleep_for(std::chrono::microseconds(200));
  ASSERT_TRUE(catches(pid, SIGUSR1)) << "the script's trap is not in place";
  std::this_thread::sleep_for(std::chrono::duration<double>(c.after));
  const auto stopped_at = steady::now();
  ::kill(pid, c.signal);
  const child_result ended = wait_for(pid);
  const std::chrono::duration<double> took = steady::now() - stopped_at;
  const std::string text = read_file(log);
  SCOPED_TRACE(text);
  // The bound: the stop interrupts the units at once (the corner units alone take seconds), mpirun
  // takes about 2 s to end a job with a non-zero status, and the machine is shared.
  EXPECT_LT(took.count(), 15.0);
  const std::string calls = std::filesystem::exists(folder.path() / "scontrol.calls")
                                ? read_file(folder.path() / "scontrol.calls") : "";
  const std::optional<sweep_state> saved = checkpoint_at(checkpoint);
  ASSERT_TRUE(saved) << "no checkpoint";
  if (ended.exit_status() == 0) {  // the stop came after the last unit: the scan is complete
    EXPECT_TRUE(saved->complete());
    EXPECT_EQ(read_file(output), single_listing());
    EXPECT_EQ(calls, "");
    return;
  }
  EXPECT_EQ(ended.exit_status(), 75) << describe_wait_status(ended.wait_status);
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(calls, c.signal == SIGUSR1 ? "requeue 4242\n" : "");
  EXPECT_NE(text.find(c.signal == SIGUSR1 ? "vpscan: stopped by SIGUSR1 with the checkpoint " + checkpoint.string() +
                                                " saved (exit status 75; mpirun reports it above as an abort); "
                                                "requeueing job 4242\n"
                                          : "vpscan: stopped by SIGTERM with the checkpoint " + checkpoint.string() +
                                                " saved; not requeued"),
            std::string::npos);
  const child_result resumed =
      vpexplore({"scan", "--resume", checkpoint.string(), "--threads", "4", "--format", "json", "-o", output.string()});
  ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
  EXPECT_EQ(read_file(output), single_listing());
}

// Runs `script` with `environment` (and ours), its output into `log`; returns its pid once its traps
// are in place.
pid_t start_script(const std::string& script, const std::vector<std::string>& environment,
                   const std::filesystem::path& log) {
  std::string command = "exec env";
  for (const std::string& entry : environment) command.append(" ").append(quoted(entry));
  command.append(" bash ").append(quoted(script)).append(" >> ").append(quoted(log.string())).append(" 2>&1");
  const pid_t pid = start_detached("/bin/sh", {"-c", command});
  const auto ready_by = steady::now() + std::chrono::seconds(10);
  while (!catches(pid, SIGUSR1) && steady::now() < ready_by) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return pid;
}

// The array's three roles on a scan of 300 points per axis in 3 parts, part 2 stopped at once and
// run again, as its requeue would.
TEST(BatchArray, PartsStoppedAndRequeuedMergeToTheScansBytes) {
  const child_result single = vpexplore({"scan", "--points", "300", "--moment", "accurate", "--format", "json", "-j", "4"});
  ASSERT_EQ(single.exit_status(), 0) << single.err;
  const scratch_folder folder;
  const auto bin = folder.path() / "bin";
  std::filesystem::create_directory(bin);
  const std::string calls = (folder.path() / "calls").string();
  write_file(bin / "scontrol", "#!/bin/sh\necho \"scontrol $*\" >> " + quoted(calls) + "\n");
  write_file(bin / "sbatch", "#!/bin/sh\necho \"sbatch $*\" >> " + quoted(calls) + "\necho 77\n");
  for (const char* name : {"scontrol", "sbatch"}) {
    std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
  }
  const std::string checkpoint = (folder.path() / "scan.ckpt").string(), output = (folder.path() / "scan.json").string();
  const std::vector<std::string> settings{
      "PATH=" + bin.string() + ":" + std::getenv("PATH"), "VPSCAN_POINTS=300", "VPSCAN_PARTS=3",
      "VPSCAN_CHECKPOINT=" + checkpoint, "VPSCAN_OUTPUT=" + output, "VPEXPLORE_MPI=" VPEXPLORE_MPI_PATH,
      "VPEXPLORE=" VPEXPLORE_PATH, "SLURM_CPUS_PER_TASK=2", "OMPI_ALLOW_RUN_AS_ROOT=1",
      "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1"};
  const auto log = folder.path() / "jobs.log";
  const auto run = [&](std::vector<std::string> extra, int stop_signal = 0) {
    extra.insert(extra.begin(), settings.begin(), settings.end());
    const pid_t pid = start_script(VPSCAN_ARRAY_SBATCH_PATH, extra, log);
    if (stop_signal != 0) ::kill(pid, stop_signal);
    return wait_for(pid).exit_status();
  };
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(read_file(calls), "sbatch --parsable --array=1-3 " + std::filesystem::canonical(VPSCAN_ARRAY_SBATCH_PATH).string() +
                                  "\nsbatch --parsable --dependency=afterok:77 --job-name=vpscan-merge --cpus-per-task=1 "
                                  "--output=vpscan-merge-%j.log --export=ALL,VPSCAN_STEP=merge " +
                                  std::filesystem::canonical(VPSCAN_ARRAY_SBATCH_PATH).string() + "\n");
  std::filesystem::remove(calls);
  EXPECT_EQ(run({"SLURM_JOB_ID=101", "SLURM_ARRAY_TASK_ID=1"}), 0);
  EXPECT_EQ(run({"SLURM_JOB_ID=102", "SLURM_ARRAY_TASK_ID=2"}, SIGUSR1), 75);
  EXPECT_EQ(read_file(calls), "scontrol requeue 102\n");
  EXPECT_EQ(run({"SLURM_JOB_ID=102", "SLURM_ARRAY_TASK_ID=2"}), 0);
  EXPECT_EQ(run({"SLURM_JOB_ID=103", "SLURM_ARRAY_TASK_ID=3"}), 0);
  EXPECT_EQ(run({"SLURM_JOB_ID=104", "VPSCAN_STEP=merge"}), 0);
  EXPECT_EQ(read_file(output), single.out);
  EXPECT_EQ(run({"SLURM_JOB_ID=105", "SLURM_ARRAY_TASK_ID=4"}), 2);
  const std::string text = read_file(log);
  for (const std::string& line : std::vector<std::string>{
           "vpscan: part 1/3 is finished: " + checkpoint.substr(0, checkpoint.size() - 5) + ".part-1-of-3.ckpt\n",
        "vpscan: part 2/3 stopped by SIGUSR1 with the checkpoint ", "requeueing job 102\n",
        "vpscan: the 3 parts are merged: " + output + "\n",
        "vpscan: array task 4 is not one of the parts 1 to 3 (VPSCAN_PARTS)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

// From the first instant (mpirun and the ranks not yet started: the script holds the stop until
// they catch it) to the middle of the corner units, on one rank and three.
INSTANTIATE_TEST_SUITE_P(Moments, BatchStop,
                         ::testing::Values(stop_case{1, 0.0, SIGUSR1}, stop_case{1, 0.2, SIGUSR1},
                                           stop_case{1, 0.5, SIGUSR1}, stop_case{1, 1.0, SIGUSR1},
                                           stop_case{1, 2.0, SIGUSR1}, stop_case{3, 0.0, SIGUSR1},
                                           stop_case{3, 0.2, SIGUSR1}, stop_case{3, 0.5, SIGUSR1},
                                           stop_case{3, 1.0, SIGUSR1}, stop_case{3, 2.0, SIGUSR1},
                                           stop_case{3, 1.5, SIGTERM}, stop_case{1, 0.0, SIGTERM}),
                         case_name);

}  // namespace

}  // namespace vpscan
