// Scans in parts: a sweep_job over any set of units, its state snapshots taken while it runs, and
// seeded scans resumed or shared by two jobs, each through the checkpoint format and against the
// literal sweep.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "io/checkpoint.hpp"
#include "sweep/reference_sweep.hpp"
#include "sweep/sweep_job.hpp"
#include "sweep/table_seed.hpp"
#include "sweep/unit_kernel.hpp"
#include "sweep/unit_schedule.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/listed_units.hpp"

namespace vpscan {

namespace {

// The state's table equals the literal sweep's, record field by record field, bit for bit.
void expect_literal_result(const sweep_state& state, const std::string& what) {
  ASSERT_TRUE(state.complete()) << what;
  const sweep_result expected = reference_sweep(state.settings, {});
  const sweep_result got = state.winners.to_result(state.settings, state.out_of_range);
  EXPECT_EQ(expected.out_of_range, got.out_of_range) << what;
  for (std::size_t k = 0; k < expected.table.size(); ++k) {
    const s_vp_tp* e = expected.table.at(k);
    const s_vp_tp* g = got.table.at(k);
    ASSERT_EQ(e == nullptr, g == nullptr) << what << " slot " << k;
    if (e == nullptr) continue;
    for (const auto field : {&s_vp_tp::s, &s_vp_tp::vp}) EXPECT_EQ(bits(e->*field), bits(g->*field)) << what << " slot " << k;
    for (const auto field : {&s_vp_tp::a, &s_vp_tp::b, &s_vp_tp::beta, &s_vp_tp::gamma}) {
      EXPECT_EQ(bits((e->*field)[0]), bits((g->*field)[0])) << what << " slot " << k;
      EXPECT_EQ(bits((e->*field)[1]), bits((g->*field)[1])) << what << " slot " << k;
    }
  }
}

// The rest of a scan from `state`, after a round trip through the checkpoint format.
sweep_state finish(const sweep_state& state, unsigned threads) {
  const std::vector<unsigned char> bytes = encode_checkpoint(state);
  checked<sweep_state> decoded = decode_checkpoint(bytes);
  EXPECT_TRUE(decoded.ok()) << decoded.error();
  const sweep_state& restored = *decoded;
  EXPECT_EQ(encode_checkpoint(restored), bytes);
  pending_units source(restored.finished);
  sweep_job job(restored, threads, source);
  EXPECT_TRUE(job.wait_for(std::chrono::minutes(5)));
  return job.state();
}

// A zoomed box: uneven axis ranges and counts, a vp window.
sweep_settings zoomed_box() {
  sweep_settings settings;
  settings.axes = {{{0.0, 0.1, 9}, {0.0, 0.15, 7}, {0.0, 1.0, 6}, {0.9, 1.0, 8}, {0.0, 1.0, 11}}};
  settings.slots = 200;
  settings.vp_lo = 0.07, settings.vp_hi = 0.0834;
  settings.crossed = true;
  settings.moment = moment_mode::accurate;
  return settings;
}

// A window over many slots, in which most winners are alone in their chunk of 64 slots.
sweep_settings sparse_window(std::uint32_t points, std::size_t slots) {
  sweep_settings settings = uniform_settings(points, slots, false, moment_mode::strict);
  settings.vp_lo = 0.0, settings.vp_hi = 0.09;
  return settings;
}

const sweep_settings part_settings[] = {
    zoomed_box(),
    sparse_window(9, 200000),
    uniform_settings(9, 60, false, moment_mode::strict),
    uniform_settings(8, 200, true, moment_mode::accurate),
    uniform_settings(7, 1, false, moment_mode::accurate),
};

// The later half of the units first (every other one, backwards), then the rest on another thread
// count: the winners the first part leaves are later in sweep order than many points of the second
// part, so equal s must still go to the earlier point.
TEST(ScanInParts, AnySplitOfTheUnitsResumesToTheLiteralSweep) {
  for (const sweep_settings& settings : part_settings) {
    const std::uint64_t units = unit_kernel::unit_count(settings);
    std::vector<std::uint64_t> first;
    for (std::uint64_t u = units; u-- > units / 3;) {
      if (u % 2 == 0) first.push_back(u);
    }
    listed_units source(first);
    sweep_job job(sweep_state(settings), 2, source);
    ASSERT_TRUE(job.wait_for(std::chrono::minutes(5)));
    const sweep_state part = job.state();
    EXPECT_EQ(part.finished.count(), first.size());
    const std::string what = std::to_string(units) + " units, " + std::to_string(settings.slots) + " slots";
    expect_literal_result(finish(part, 3), what);
  }
}

// A part of a scan stopped part-way (a frontier of its units with holes, and units beyond it, as
// threads leave them) resumes through its checkpoint, on 1 and 4 threads, to the bytes of the part
// swept at once: the runs of a part's units survive the checkpoint and the schedules.
TEST(ScanInParts, PartStoppedMidwayResumesToTheSameBytes) {
  const sweep_settings settings = uniform_settings(20, 300, true, moment_mode::strict);
  for (const scan_part part : {scan_part{1, 3}, scan_part{4, 7}}) {
    const sweep_state start(settings, part);
    const std::uint64_t units = unit_kernel::unit_count(settings);
    std::vector<std::uint64_t> first;  // the part's units below two thirds, but for a few
    for (std::uint64_t u = 0; u < units * 2 / 3; ++u) {
      if (in_part(u, part) && u % 11 != 4) first.push_back(u);
    }
    for (std::uint64_t u = units - 1; u > units * 5 / 6; u -= 5) {
      if (in_part(u, part)) first.push_back(u);
    }
    listed_units source(first);
    sweep_job stopped(start, 3, source);
    ASSERT_TRUE(stopped.wait_for(std::chrono::minutes(5)));
    const sweep_state midway = stopped.state();
    for (const std::uint64_t u : first) ASSERT_TRUE(midway.finished.contains(u)) << u;  // and the seed units
    ASSERT_FALSE(midway.complete());
    ASSERT_GT(midway.finished.runs().size(), 2u);
    pending_units all(start.finished);
    sweep_job whole(start, 2, all);
    ASSERT_TRUE(whole.wait_for(std::chrono::minutes(5)));
    const std::vector<unsigned char> expected = encode_checkpoint(whole.state());
    for (const unsigned threads : {1u, 4u}) {
      EXPECT_EQ(encode_checkpoint(finish(midway, threads)), expected) << part_text(part) << " on " << threads << " threads";
    }
  }
}

// Snapshots taken while the threads sweep (units fed through a queue) are consistent, copied or
// encoded from the job's own table as it changes (as a rank answers a request for its state): each
// resumes to the very state of the uninterrupted run, which is the literal sweep's: of a table of few
// slots, and of a window of many whose chunks are made from their lone winners as the snapshots are
// taken.
void snapshots_resume_to_the_same_state(const sweep_settings& settings) {
  const std::uint64_t units = unit_kernel::unit_count(settings);
  unit_queue queue;
  sweep_job job(sweep_state(settings), 3, queue);
  std::vector<sweep_state> snapshots;
  for (std::uint64_t part = 0; part < 4; ++part) {
    std::vector<std::uint64_t> batch;
    for (std::uint64_t u = part * units / 4; u < (part + 1) * units / 4; ++u) batch.push_back(u);
    queue.push(batch);
    snapshots.push_back(job.state());
    checked<sweep_state> live =
        decode_checkpoint(job.use_state([](const auto&... parts) { return encode_checkpoint(parts...); }));
    ASSERT_TRUE(live.ok()) << live.error();
    snapshots.push_back(std::move(*live));
  }
  queue.close();
  ASSERT_TRUE(job.wait_for(std::chrono::minutes(5)));
  const sweep_state whole = job.state();
  expect_literal_result(whole, "whole run");
  for (const sweep_state& snapshot : snapshots) {
    EXPECT_EQ(encode_checkpoint(finish(snapshot, 2)), encode_checkpoint(whole))
        << snapshot.finished.count() << " units done";
  }
}

TEST(ScanInParts, SnapshotsOfARunningSweepResumeToTheSameState) {
  for (const sweep_settings& settings : {uniform_settings(20, 120), sparse_window(14, 1000000)}) {
    SCOPED_TRACE(settings.slots);
    snapshots_resume_to_the_same_state(settings);
  }
}

// Grids large enough to be seeded: the zoomed box with more units, its window cutting through the
// points, and a uniform grid.
sweep_settings seeded_zoom() {
  sweep_settings settings = zoomed_box();
  settings.axes = {{{0.0, 0.1, 12}, {0.0, 0.15, 11}, {0.0, 1.0, 5}, {0.9, 1.0, 6}, {0.0, 1.0, 7}}};
  settings.vp_lo = 0.082, settings.vp_hi = 0.083;
  return settings;
}

const sweep_settings seeded_settings[] = {seeded_zoom(), uniform_settings(11, 50, false, moment_mode::strict)};

TEST(SeededScanInParts, ZoomHasPointsOutsideTheTable) { EXPECT_GT(reference_sweep(seeded_zoom(), {}).out_of_range, 0u); }

// A job sweeps the seed units first and counts them as its own: a resumed scan whose finished units
// include some seed units and not others neither sweeps them twice nor counts their points outside
// the table twice.
TEST(SeededScanInParts, ResumesWithSomeSeedUnitsFinished) {
  for (const sweep_settings& settings : seeded_settings) {
    const std::vector<std::uint64_t> seeds = seed_units(settings);
    ASSERT_GT(seeds.size(), 10u);
    sweep_state start(settings);
    const sweep_axes axes(settings);
    unit_kernel kernel(settings, axes);
    for (std::size_t k = 0; k < seeds.size(); k += 3) {
      kernel.run(seeds[k], start.winners, start.out_of_range);
      start.finished.insert(seeds[k]);
    }
    for (std::uint64_t u = 5; u < unit_kernel::unit_count(settings); u += 7) {
      if (start.finished.contains(u)) continue;
      kernel.run(u, start.winners, start.out_of_range);
      start.finished.insert(u);
    }
    const std::string what = std::to_string(unit_kernel::unit_count(settings)) + " units";
    for (const unsigned threads : {1u, 4u}) {
      std::atomic<std::uint64_t> done{0};
      pending_units source(start.finished);
      sweep_job job(start, threads, source, &done);
      ASSERT_TRUE(job.wait_for(std::chrono::minutes(5)));
      expect_literal_result(job.state(), what + " on " + std::to_string(threads) + " threads");
      EXPECT_EQ(done.load(), start.finished.size() - start.finished.count()) << what;
    }
  }
}

// Two jobs of one scan drawing from one dispenser, as ranks do: the owner of the seed units sweeps
// and counts them, the other only seeds its tables with them and skips them when handed out.
TEST(SeededScanInParts, OneJobOwnsTheSeedUnits) {
  for (const sweep_settings& settings : seeded_settings) {
    const std::string what = std::to_string(unit_kernel::unit_count(settings)) + " units";
    const sweep_state start(settings);
    unit_dispenser dispenser(start.finished);
    std::atomic<std::uint64_t> owner_done{0}, other_done{0};
    sweep_state whole(settings);
    {
      sweep_job other(start, 3, dispenser, &other_done, nullptr, seed_owner::another_job);
      sweep_job owner(start, 2, dispenser, &owner_done);
      ASSERT_TRUE(owner.wait_for(std::chrono::minutes(5)) && other.wait_for(std::chrono::minutes(5)));
      const sweep_state other_part = other.state();
      for (const std::uint64_t seed : seed_units(settings)) EXPECT_FALSE(other_part.finished.contains(seed)) << what;
      whole = owner.state();
      whole.absorb(other_part);
    }
    expect_literal_result(whole, what);
    EXPECT_EQ(owner_done.load() + other_done.load(), whole.finished.size()) << what;
  }
}

// The ranks' way: one job hands the units it finished since its last report, with its table, to
// the job that owns the seeds, which adds them to its own (use_new_units, add_finished), again and
// again as both sweep. The owner's state with the other's count of points outside the table is the
// literal sweep's, and every unit is in it once.
TEST(SeededScanInParts, UnitsHandedOnJoinTheOwnersState) {
  sweep_settings zoom = seeded_zoom();  // with points outside the table; units enough for both jobs
  zoom.axes[axis_a_0].count = 40, zoom.axes[axis_b_0].count = 40;
  std::uint64_t handed_in_all = 0;
  for (const sweep_settings& settings : {zoom, uniform_settings(20, 50, true, moment_mode::accurate)}) {
    const std::string what = std::to_string(unit_kernel::unit_count(settings)) + " units";
    const sweep_state start(settings);
    unit_dispenser dispenser(start.finished);
    std::uint64_t other_out_of_range = 0, handed = 0;
    sweep_job other(start, 2, dispenser, nullptr, nullptr, seed_owner::another_job);
    sweep_job owner(start, 1, dispenser);
    {
      const auto hand_on = [&](const sweep_settings&, const scan_part&, const unit_set& finished, std::uint64_t out_of_range,
                               const winner_table& winners) {
        owner.share_winners(winners);
        owner.add_finished(finished);
        handed += finished.count();
        other_out_of_range = out_of_range;
        return 0;
      };
      bool ended = false;
      while (!ended) {
        ended = other.wait_for(std::chrono::milliseconds(1));
        other.use_new_units(hand_on);
      }
      EXPECT_EQ(other.state().finished.count(), 0u) << what << ": handed on, the units are no longer the job's";
    }
    ASSERT_TRUE(owner.wait_for(std::chrono::minutes(5)));
    sweep_state whole = owner.state();
    whole.out_of_range += other_out_of_range;
    handed_in_all += handed;
    EXPECT_TRUE(whole.complete()) << what;
    expect_literal_result(whole, what);
  }
  EXPECT_GT(handed_in_all, 0u) << "the other job swept some units";
}

// A cancel stops a unit part-way (its first unit, the corner a_0 = b_0 = 0, takes about a second):
// the unit stays unfinished, none of its points outside the window is counted, and the points it
// did offer leave the resumed scan with the uninterrupted one's state, byte for byte.
TEST(CancelledSweep, StopsInsideAUnitAndResumesToTheSameState) {
  // Under the sanitizers a unit is some ten times slower: fewer points still keep the cancel inside
  // the first unit, and the uninterrupted scan within its bound on two cores.
  const std::uint32_t points = std::getenv("VPSCAN_SANITIZED") != nullptr ? 600 : 1500;
  sweep_settings settings = uniform_settings(points, 300, false, moment_mode::accurate);
  settings.axes[axis_a_0] = {0.0, 0.02, 2};
  settings.axes[axis_b_0] = {0.0, 0.02, 2};
  settings.vp_lo = 0.08333, settings.vp_hi = 0.0834;  // half of the points fall below it
  std::atomic<bool> cancel{false};
  const sweep_state start(settings);
  pending_units source(start.finished);
  sweep_job job(start, 1, source, nullptr, &cancel);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  cancel.store(true);
  ASSERT_TRUE(job.wait_for(std::chrono::minutes(1)));
  const sweep_state stopped = job.state();
  EXPECT_EQ(stopped.finished.count(), 0u) << "the first unit ran to its end";
  EXPECT_EQ(stopped.out_of_range, 0u);
  pending_units all(start.finished);
  sweep_job whole_job(start, 2, all);
  ASSERT_TRUE(whole_job.wait_for(std::chrono::minutes(5)));
  const sweep_state whole = whole_job.state();
  EXPECT_GT(whole.out_of_range, 0u);
  EXPECT_EQ(encode_checkpoint(finish(stopped, 2)), encode_checkpoint(whole));
}

}  // namespace

}  // namespace vpscan
