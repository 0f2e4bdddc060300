// A scan's progress as --progress and the environment ask for it: the styles, the interval, the first
// line of settings, and what a logged, a Slurm and a resumed scan write on standard error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/scan_progress.hpp"
#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

// The lines of `text`, without their newlines (a last line without one too).
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

TEST(ScanProgress, StylesAndIntervals) {
  const struct {
    progress_mode mode;
    bool terminal;
    std::optional<progress_style> style;
  } styles[] = {
      {progress_mode::automatic, true, progress_style::bar}, {progress_mode::automatic, false, std::nullopt},
      {progress_mode::always, true, progress_style::bar},    {progress_mode::always, false, progress_style::log},
      {progress_mode::log, true, progress_style::log},       {progress_mode::log, false, progress_style::log},
      {progress_mode::never, true, std::nullopt},            {progress_mode::never, false, std::nullopt},
  };
  for (const auto& c : styles) {
    EXPECT_EQ(progress_style_of(c.mode, c.terminal), c.style) << static_cast<int>(c.mode) << " " << c.terminal;
  }
  const struct {
    const char* text;
    double seconds, share;
    const char* error;
  } intervals[] = {
      {"30", 30.0, 0.0, ""},
      {"0.5", 0.5, 0.0, ""},
      {"5%", 0.0, 0.05, ""},
      {"100%", 0.0, 1.0, ""},
      {"0%", 0, 0, "'0%' is not between 0.001% and 100%"},
      {"101%", 0, 0, "'101%' is not between 0.001% and 100%"},
      {"%", 0, 0, "'%' is not between 0.001% and 100%"},
      {"0", 0, 0, "(or give a share of the work, such as 5%)"},
      {"soon", 0, 0, "(or give a share of the work, such as 5%)"},
  };
  for (const auto& c : intervals) {
    SCOPED_TRACE(c.text);
    const checked<log_every> every = parse_progress_every(c.text);
    if (*c.error == '\0') {
      ASSERT_TRUE(every.ok()) << every.error();
      EXPECT_EQ(every->seconds, c.seconds);
      EXPECT_EQ(every->share, c.share);
    } else {
      ASSERT_FALSE(every.ok());
      EXPECT_NE(every.error().find(c.error), std::string::npos) << every.error();
    }
  }
}

TEST(ScanProgress, StartLineSaysSettingsStartOrResumeAndUnitsDone) {
  scan_options options;
  options.settings = uniform_settings(30, 400, true, moment_mode::accurate);
  scan_start start{sweep_state(options.settings), "", nullptr, 0, ""};
  EXPECT_EQ(scan_start_line(options, start, "4 threads", ""),
            "scan starts: 30 points per axis, 400 slots, crossed pairing, accurate moments; 900 units of 27000 points, "
            "none done; 4 threads");
  start.checkpoint_path = "s.ckpt";
  options.resume_path = "s.ckpt";
  options.checkpoint_every = 0.5;
  for (std::uint64_t u = 0; u < 12; ++u) start.state.finished.insert(u);
  EXPECT_EQ(scan_start_line(options, start, "2 ranks x 3 threads", "4711"),
            "scan resumes s.ckpt: 30 points per axis, 400 slots, crossed pairing, accurate moments; 900 units of "
            "27000 points, 12 done; 2 ranks x 3 threads; checkpoint s.ckpt every 0.5 s; Slurm job 4711");
  // One unit of one point is said in the singular.
  scan_options single;
  single.settings = uniform_settings(2, 10);
  for (axis_range& axis : single.settings.axes) axis = {0.5, 0.5, 1};
  const scan_start one{sweep_state(single.settings), "", nullptr, 0, ""};
  EXPECT_EQ(scan_start_line(single, one, "1 thread", ""),
            "scan starts: a_0, b_0, beta_0, beta_1, gamma_0 = 0.5, 10 slots, direct pairing; 1 unit of 1 point, none "
            "done; 1 thread");
}

// What a scan writes on standard error (a file here, no terminal): in log mode the first line of
// settings, a line per checkpoint saved and the summary, never a carriage return; under Slurm the
// first line and the summary; with --progress always a log; with never, or plainly, nothing.
TEST(ScanProgress, LoggedSlurmAndPlainScansOnStandardError) {
  const scratch_folder folder;
  const std::string checkpoint = (folder.path() / "s.ckpt").string();
  const std::vector<std::string> scan{"scan", "--points", "12", "--slots", "50", "-j", "2"};
  const child_result plain = vpexplore(scan);
  ASSERT_EQ(plain.exit_status(), 0) << plain.err;
  EXPECT_EQ(plain.err, "");

  // A periodic line only every 1000 s, so that a scan slowed by a loaded machine logs no share of
  // its work between the lines checked here.
  const child_result logged =
      vpexplore(with(scan, {"--progress", "log", "--progress-every", "1000", "--checkpoint", checkpoint}));
  ASSERT_EQ(logged.exit_status(), 0) << logged.err;
  EXPECT_EQ(logged.out, plain.out);
  EXPECT_EQ(logged.err.find('\r'), std::string::npos) << logged.err;
  const std::vector<std::string> lines = lines_of(logged.err);
  ASSERT_EQ(lines.size(), 3u) << logged.err;
  EXPECT_EQ(lines[0], "vpexplore: scan starts: 12 points per axis, 50 slots, direct pairing; 144 units of 1728 points, "
                      "none done; 2 threads; checkpoint " + checkpoint + " every 60 s");
  EXPECT_EQ(lines[1], "vpexplore: checkpoint saved in " + checkpoint + " (144 of 144 units done)");
  EXPECT_EQ(lines[2].rfind("vpexplore: swept 12^5 = 2.49e+05 points in ", 0), 0u) << lines[2];

  const child_result resumed = vpexplore({"scan", "--resume", checkpoint, "--progress", "always"});
  ASSERT_EQ(resumed.exit_status(), 0) << resumed.err;
  EXPECT_EQ(resumed.out, plain.out);
  EXPECT_EQ(resumed.err.rfind("vpexplore: scan resumes " + checkpoint + ": 12 points per axis, 50 slots, direct "
                                  "pairing; 144 units of 1728 points, 144 done; ",
                              0),
            0u)
      << resumed.err;

  child_options slurm;
  slurm.environment = inherited_environment_with("SLURM_JOB_ID=4711");
  const child_result under_slurm = vpexplore(scan, slurm);
  ASSERT_EQ(under_slurm.exit_status(), 0) << under_slurm.err;
  const std::vector<std::string> slurm_lines = lines_of(under_slurm.err);
  ASSERT_EQ(slurm_lines.size(), 2u) << under_slurm.err;
  EXPECT_EQ(slurm_lines[0], "vpexplore: scan starts: 12 points per axis, 50 slots, direct pairing; 144 units of 1728 "
                            "points, none done; 2 threads; Slurm job 4711");
  EXPECT_EQ(slurm_lines[1].rfind("vpexplore: swept 12^5", 0), 0u) << slurm_lines[1];
  const child_result quiet = vpexplore(with(scan, {"--progress", "never"}), slurm);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace

}  // namespace vpscan
