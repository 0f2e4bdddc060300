// vpexplore scan --part K/N and vpexplore merge: every split of a scan into parts merges to the bytes
// of the whole scan; merges of parts that do not make one scan exactly once are refused with the
// reason.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "explorer/merge_command.hpp"
#include "explorer/scan_command.hpp"
#include "io/checkpoint.hpp"
#include "sweep/scan_part.hpp"
#include "sweep/sweep_job.hpp"
#include "sweep/unit_kernel.hpp"
#include "sweep/unit_schedule.hpp"
#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

// The state of part `part` of the scan of `settings`, swept as vpexplore scan --part sweeps it.
sweep_state part_state(const sweep_settings& settings, scan_part part, unsigned threads) {
  const sweep_state start(settings, part);
  pending_units source(start.finished);
  sweep_job job(start, threads, source);
  EXPECT_TRUE(job.wait_for(std::chrono::minutes(5)));
  return job.state();
}

// `state` saved into `folder` as NAME, through the checkpoint format.
std::string saved(const scratch_folder& folder, const std::string& name, const sweep_state& state) {
  const std::vector<unsigned char> bytes = encode_checkpoint(state);
  const std::string path = (folder.path() / name).string();
  write_file(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

struct merged {
  int status;
  std::string out, err;
};

merged merge(const std::vector<std::string>& inputs, listing_format format = listing_format::tsv) {
  std::ostringstream out, err;
  const int status = run_merge(merge_options{inputs, "", format}, out, err);
  return {status, out.str(), err.str()};
}

// The listing vpexplore scan writes for `settings`.
std::string whole_listing(const sweep_settings& settings, listing_format format) {
  scan_options options;
  options.settings = settings;
  options.format = format;
  options.threads = 3;
  options.progress = progress_mode::never;
  std::ostringstream out, err;
  EXPECT_EQ(run_scan(options, out, err), 0) << err.str();
  return out.str();
}

// A zoomed box with a vp window that leaves points outside the table.
sweep_settings zoomed_box() {
  sweep_settings settings;
  settings.axes = {{{0.0, 0.1, 12}, {0.0, 0.15, 11}, {0.0, 1.0, 5}, {0.9, 1.0, 6}, {0.0, 1.0, 7}}};
  settings.slots = 200;
  settings.vp_lo = 0.082, settings.vp_hi = 0.083;
  settings.crossed = true;
  settings.moment = moment_mode::accurate;
  return settings;
}

// Two grid sizes (81 units, too few for seed units, and 196, seeded), both pairings and moments, a
// zoomed box (seeded, points outside the window); the three formats in turn.
TEST(MergeParts, EverySplitGivesTheWholeScansBytes) {
  const struct {
    sweep_settings settings;
    listing_format format;
  } scans[] = {
      {uniform_settings(9, 300, false, moment_mode::strict), listing_format::tsv},
      {uniform_settings(14, 700, true, moment_mode::accurate), listing_format::json},
      {uniform_settings(14, 1000, false, moment_mode::accurate), listing_format::csv},
      {uniform_settings(9, 50, true, moment_mode::strict), listing_format::csv},
      {zoomed_box(), listing_format::json},
  };
  for (const auto& scan : scans) {
    const std::string whole = whole_listing(scan.settings, scan.format);
    for (std::uint32_t count = 1; count <= 7; ++count) {
      SCOPED_TRACE(std::to_string(unit_kernel::unit_count(scan.settings)) + " units in " + std::to_string(count) +
                   " parts");
      const scratch_folder folder;
      std::vector<std::string> inputs;
      // Given in reverse, on other thread counts: neither changes the merge.
      for (std::uint32_t index = count; index-- > 0;) {
        const scan_part part = count == 1 ? scan_part{} : scan_part{index, count};
        inputs.push_back(saved(folder, std::to_string(index) + ".ckpt", part_state(scan.settings, part, 1 + index % 3)));
      }
      const merged result = merge(inputs, scan.format);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, whole);
    }
  }
}

// Each part's units are its own (none in two parts, none in none) and the parts' sizes, and their
// shares of the costly corner rows and of the diagonal a_0 = b_0, are even.
TEST(MergeParts, TheSplitSharesEveryRegionEvenly) {
  const std::uint64_t side = 300, units = side * side;
  for (const std::uint32_t count : {2u, 3u, 7u, 8u, 64u}) {
    std::vector<std::uint64_t> size(count), diagonal(count), corner(count);
    for (std::uint64_t u = 0; u < units; ++u) {
      const std::uint32_t part = part_of_unit(u, count);
      ASSERT_LT(part, count);
      ++size[part];
      if (u / side == u % side) ++diagonal[part];
      if (u / side < 3 || u % side < 3) ++corner[part];
    }
    std::uint64_t in_parts = 0;
    for (std::uint32_t k = 0; k < count; ++k) in_parts += part_size(units, scan_part{k, count});
    EXPECT_EQ(in_parts, units);
    for (std::uint32_t k = 0; k < count; ++k) {
      const double share = 1.0 / count;
      EXPECT_NEAR(static_cast<double>(size[k]) / units, share, 0.01 * share) << k << " of " << count;
      EXPECT_NEAR(static_cast<double>(diagonal[k]) / side, share, 0.35 * share + 2.0 / side) << k << " of " << count;
      EXPECT_NEAR(static_cast<double>(corner[k]) / (6 * side - 9), share, 0.2 * share + 2.0 / side)
          << k << " of " << count;
    }
  }
}

// What a merge refuses, each with its line and status 2, and no listing.
TEST(MergeParts, RefusesPartsThatAreNotTheScanExactlyOnce) {
  const sweep_settings settings = uniform_settings(9, 300);
  const scratch_folder folder;
  std::vector<std::string> part;
  for (std::uint32_t k = 0; k < 3; ++k) {
    part.push_back(saved(folder, std::to_string(k + 1) + ".ckpt", part_state(settings, scan_part{k, 3}, 2)));
  }
  const sweep_state unfinished(settings, scan_part{1, 3});
  const std::string started = saved(folder, "started", unfinished);
  const std::string part_2_units = std::to_string(part_size(unfinished.finished.size(), unfinished.part));
  const std::string other_scan =
      saved(folder, "other", part_state(uniform_settings(9, 300, false, moment_mode::accurate), scan_part{2, 3}, 2));
  const std::string other_split = saved(folder, "split", part_state(settings, scan_part{2, 4}, 2));
  const std::string whole = saved(folder, "whole", part_state(settings, scan_part{}, 2));
  const std::string damaged = (folder.path() / "damaged").string();
  std::string bytes = read_file(part[2]);
  bytes[bytes.size() / 2] ^= 1;
  write_file(damaged, bytes);
  const std::string missing = (folder.path() / "missing").string();
  const struct {
    const char* what;
    std::vector<std::string> inputs;
    std::string line;
  } cases[] = {
      {"a missing part", {part[0], part[2]}, "vpexplore: the parts do not cover the scan: missing part 2/3\n"},
      {"two missing", {part[1]}, "vpexplore: the parts do not cover the scan: missing parts 1/3, 3/3\n"},
      {"an unfinished part",
       {part[0], started, part[2]},
       "vpexplore: the parts do not cover the scan: not finished: part 2/3 (" + started +
           ", " + part_2_units + " of " + part_2_units +
           " units to go) (continue with vpexplore scan --resume)\n"},
      {"a part twice", {part[0], part[1], part[1], part[2]},
       "vpexplore: part 2/3 is given twice: " + part[1] + " and " + part[1] + "\n"},
      {"the whole scan and a part", {whole, part[0]},
       "vpexplore: " + part[0] + " is part 1/3, " + whole + " the whole scan: parts of different splits\n"},
      {"another scan", {part[0], part[1], other_scan},
       "vpexplore: " + other_scan + " is of another scan than " + part[0] + ": --moment accurate against strict\n"},
      {"another split", {part[0], part[1], other_split},
       "vpexplore: " + other_split + " is part 3/4, " + part[0] + " part 1/3: parts of different splits\n"},
      {"a damaged file", {part[0], part[1], damaged},
       "vpexplore: cannot merge " + damaged + ": damaged (checksum mismatch)\n"},
      {"no such file", {part[0], missing}, "vpexplore: cannot merge " + missing + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const merged result = merge(c.inputs);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.line);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(merge(part).status, 0);
}

// The command line end to end: parts swept by vpexplore scan --part are merged by vpexplore merge
// into the scan's bytes; --part's refusals.
TEST(MergeParts, CommandLinePartsMergeToTheScansBytes) {
  const std::vector<std::string> grid{"--points", "16", "--slots", "500", "--pairing", "crossed"};
  const child_result whole = vpexplore(with({"scan", "--format", "csv"}, grid));
  ASSERT_EQ(whole.exit_status(), 0) << whole.err;
  const scratch_folder folder;
  std::vector<std::string> merge_args{"merge", "--format", "csv", "-o", (folder.path() / "merged.csv").string()};
  for (int k = 1; k <= 4; ++k) {
    const std::string checkpoint = (folder.path() / (std::to_string(k) + ".ckpt")).string();
    const child_result part =
        vpexplore(with({"scan", "--part", std::to_string(k) + "/4", "--checkpoint", checkpoint, "-j", "2"}, grid));
    EXPECT_EQ(part.exit_status(), 0) << part.err;
    EXPECT_EQ(part.out, "");
    std::string finished_line = "vpexplore: part ";
    finished_line.append(std::to_string(k)).append("/4 is finished: ").append(checkpoint).append("\n");
    EXPECT_NE(part.err.find(finished_line), std::string::npos)
        << part.err;
    merge_args.push_back(checkpoint);
  }
  const child_result merged_parts = vpexplore(merge_args);
  EXPECT_EQ(merged_parts.exit_status(), 0) << merged_parts.err;
  EXPECT_EQ(read_file(folder.path() / "merged.csv"), whole.out);
  const struct {
    std::vector<std::string> args;
    std::string line;
  } refusals[] = {
      {{"scan", "--part", "2/4"}, "vpexplore: --part needs --checkpoint or --resume: a part's result is its checkpoint\n"},
      {{"scan", "--part", "5/4", "--checkpoint", "x"}, "vpexplore: --part: K: '5' is above the maximum 4\n"},
      {{"scan", "--part", "1/1", "--checkpoint", "x"}, "vpexplore: --part: N: '1' is below the minimum 2\n"},
      {{"scan", "--part", "2", "--checkpoint", "x"}, "vpexplore: --part: '2' is not of the form K/N\n"},
      {{"scan", "--part", "1/2", "--checkpoint", "x", "-o", "y"},
       "vpexplore: --part: a part writes no listing, so -o has no use (vpexplore merge writes the listing of all "
       "parts)\n"},
      {{"scan", "--resume", merge_args.back(), "--part", "1/4"},
       "vpexplore: --resume " + merge_args.back() + ": --part 1/4 against 4/4 in the checkpoint\n"},
  };
  for (const auto& refusal : refusals) {
    const child_result refused = vpexplore(refusal.args);
    EXPECT_EQ(refused.exit_status(), 2);
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n') + 1), refusal.line);
  }
}

}  // namespace

}  // namespace vpscan
