// The certified frontier search: its bounds against every point of accurate grid scans, its listed
// points re-evaluated, both pairings, the slot intervals, budgets and empty slots.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "frontier/frontier_search.hpp"
#include "model/s_vp_tp.hpp"
#include "sweep/fast_sweep.hpp"
#include "sweep/grid.hpp"

namespace vpscan {

namespace {

// A looser tolerance under the sanitizers keeps the suite short; the checks of soundness stay.
bool sanitized_build() { return std::getenv("VPSCAN_SANITIZED") != nullptr; }

frontier_settings small_settings(bool crossed) {
  frontier_settings s;
  s.slots = 4;
  s.vp_low = 0.0;
  s.vp_high = 0.0834;
  s.crossed = crossed;
  s.tolerance = sanitized_build() ? 1e-2 : 1e-3;
  s.threads = 4;
  return s;
}

// The run of each pairing, computed once for the whole suite.
const frontier_result& small_run(bool crossed) {
  static const frontier_result direct = search_frontier(small_settings(false));
  static const frontier_result cross = search_frontier(small_settings(true));
  return crossed ? cross : direct;
}

// Smallest accurate s per slot of the window over the n^5 grid, every point evaluated.
std::map<std::size_t, double> grid_minimum(const frontier_settings& settings, std::uint32_t n) {
  std::map<std::size_t, double> best;
  for (std::uint32_t i0 = 0; i0 < n; ++i0)
    for (std::uint32_t i1 = 0; i1 < n; ++i1)
      for (std::uint32_t i2 = 0; i2 < n; ++i2)
        for (std::uint32_t i3 = 0; i3 < n; ++i3)
          for (std::uint32_t i4 = 0; i4 < n; ++i4) {
            const s_vp_tp r(grid_value(i0, n), grid_value(i1, n), grid_value(i2, n), grid_value(i3, n),
                            grid_value(i4, n), settings.crossed, moment_mode::accurate);
            const auto slot = frontier_slot_of(r.vp, settings);
            if (!slot) continue;
            const auto [at, fresh] = best.emplace(*slot, r.s);
            if (!fresh) at->second = std::min(at->second, r.s);
          }
  return best;
}

TEST(FrontierSearch, BoundsHoldForEveryPointOfAccurateGrids) {
  for (const bool crossed : {false, true}) {
    const frontier_result& result = small_run(crossed);
    const frontier_settings settings = small_settings(crossed);
    for (const std::uint32_t n : {5u, 8u, 11u}) {
      SCOPED_TRACE(::testing::Message() << (crossed ? "crossed " : "direct ") << n << " points per axis");
      for (const auto& [slot, s] : grid_minimum(settings, n)) {
        const frontier_slot& k = result.slots[slot];
        EXPECT_LE(k.lower, s) << "slot " << slot;
        EXPECT_LE(k.upper(), s + 1e-12) << "slot " << slot;  // these grids are far coarser than the tolerance
      }
    }
  }
}

TEST(FrontierSearch, BoundsHoldForTheFastEnginesWinners) {
  // A zoomed scan with the same window and slots: its accurate winners are points of the box.
  for (const bool crossed : {false, true}) {
    const frontier_settings settings = small_settings(crossed);
    for (const std::uint32_t n : {20u, 40u}) {
      sweep_settings scan = uniform_settings(n, settings.slots, crossed, moment_mode::accurate);
      scan.vp_lo = settings.vp_low;
      scan.vp_hi = settings.vp_high;
      const sweep_result grid = parallel_sweep(scan, 4);
      for (std::size_t k = 0; k < settings.slots; ++k) {
        const s_vp_tp* winner = grid.table.at(k);
        if (winner == nullptr) continue;
        EXPECT_LE(small_run(crossed).slots[k].lower, winner->s) << n << " points, slot " << k;
        EXPECT_LE(small_run(crossed).slots[k].upper(), winner->s + 1e-12) << n << " points, slot " << k;
      }
    }
  }
}

TEST(FrontierSearch, TheDefaultWindowMatchesTheDefaultScan) {
  // Window 0:1 is the default scan's slot rule.
  frontier_settings settings;
  settings.slots = 13;
  settings.tolerance = sanitized_build() ? 1e-2 : 1e-3;
  settings.threads = 4;
  const frontier_result result = search_frontier(settings);
  for (const std::uint32_t n : {12u, 30u}) {
    const sweep_result grid = parallel_sweep(uniform_settings(n, settings.slots, false, moment_mode::accurate), 4);
    for (std::size_t k = 0; k < settings.slots; ++k) {
      const s_vp_tp* winner = grid.table.at(k);
      if (winner == nullptr) continue;
      EXPECT_LE(result.slots[k].lower, winner->s) << n << " points, slot " << k;
      EXPECT_LE(result.slots[k].upper(), winner->s + 1e-12) << n << " points, slot " << k;
    }
  }
  // vp never exceeds 1/12: every slot from 2 on (vp from 1/8) is proven empty.
  for (std::size_t k = 2; k < settings.slots; ++k) EXPECT_EQ(result.slots[k].status, slot_status::empty) << k;
}

// Near vp = 1/12 the model's equal-coefficient piece moves s and vp together by up to 8.3e-11, so
// the frontier there is negative and its points lie on the piece's edges. The slot of a 10-slot
// window that holds 1/12, and slots of 1e-10 either side of it, certify at the smallest tolerance,
// with U the s of a real point of the slot, and L below the s of the piece's points in the slot.
TEST(FrontierSearch, SlotsAtOneTwelfthCertifyAtTheSmallestTolerance) {
  struct window {
    bool crossed;
    std::size_t slots;
    double low, high;
    std::vector<std::size_t> searched;
  };
  const std::vector<window> windows{{false, 10, 0.0833, 0.0834, {3}},
                                    {true, 10, 0.0833, 0.0834, {3}},
                                    {false, 4, 0.0833333332, 0.0833333335, {0, 1, 2}}};
  for (const window& w : windows) {
    if (sanitized_build() && &w != &windows.front()) continue;  // one slot suffices there
    const bool crossed = w.crossed;
    {
      frontier_settings s;
      s.slots = w.slots;
      s.vp_low = w.low;
      s.vp_high = w.high;
      s.crossed = crossed;
      s.tolerance = 1e-11;
      s.threads = 2;
      s.max_boxes = 400000;
      std::atomic<std::size_t> handed{0};
      s.next_slot = [&]() -> std::optional<std::size_t> {
        const std::size_t j = handed.fetch_add(1);
        if (j >= w.searched.size()) return std::nullopt;
        return w.searched[j];
      };
      const frontier_result result = search_frontier(s);
      for (const std::size_t k : w.searched) {
        const frontier_slot& slot = result.slots[k];
        SCOPED_TRACE(::testing::Message() << "crossed " << crossed << " window " << w.low << ":" << w.high << " slot " << k);
        EXPECT_EQ(slot.status, slot_status::certified) << slot.lower << " " << slot.upper();
        EXPECT_LE(slot.gap(), 1e-11);
        ASSERT_TRUE(slot.point);
        EXPECT_EQ(frontier_slot_of(slot.point->vp, s), k);
        if (contains(slot.vp_range, 1.0 / 12.0)) {
          EXPECT_LT(slot.upper(), -7e-11);
        }
        // Points of the piece: b_0 = a_0 - 1e-10 (its edge, the difference exact), all weights equal.
        for (int i = 0; i <= 20; ++i) {
          const double a0 = 0.05 * i;
          for (const double beta : {0.0, 0.02, 0.5, 0.98, 1.0}) {
            for (const double b0 : {a0 - 0.99e-10, a0 + 0.99e-10}) {
              if (b0 < 0.0 || b0 > 1.0) continue;
              const s_vp_tp r = frontier_record(a0, b0, beta, beta, crossed);
              if (frontier_slot_of(r.vp, s) == k) {
                EXPECT_GE(r.s, slot.lower) << a0 << " " << b0 << " " << beta;
              }
            }
          }
        }
      }
    }
  }
}

// The search keeps beta_0 <= 1/2 of the box, standing it for the points with both weights turned to
// 1 - beta (and gamma_0 to 1 - gamma_0), and so for (b_0, a_0, beta_0, beta_1) too: away from the
// equal-coefficient piece the model gives those points its s and vp to within the accurate moment's
// rounding, at random points of both pairings, the weights and coefficients at the faces too.
TEST(FrontierSearch, TurningBothWeightsKeepsTheModelsFigures) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const bool crossed = trial % 2 == 1;
    const moment_mode mode = moment_mode::accurate;
    // Every eighth point with a coefficient in a zero-coefficient band (a_0 or b_0 at most 1e-10,
    // or 1, where a_1 or b_1 vanishes), where the model takes its limit values.
    const double special[] = {0.0, 3e-11, 1e-10, 1.0};
    const bool edge = trial % 8 == 3;
    const double a0 = edge ? special[(trial / 8) % 4] : unit(rng), b0 = unit(rng), gamma = unit(rng);
    const double beta0 = trial % 7 == 0 ? 0.0 : unit(rng), beta1 = trial % 5 == 0 ? 1.0 : unit(rng);
    if (std::fabs(a0 - b0) < 1e-6) continue;  // the piece's shift is bounded elsewhere
    const s_vp_tp r(a0, b0, beta0, beta1, gamma, crossed, mode);
    for (const s_vp_tp& image : {s_vp_tp(a0, b0, 1.0 - beta0, 1.0 - beta1, 1.0 - gamma, crossed, mode),
                                 s_vp_tp(b0, a0, beta0, beta1, gamma, crossed, mode)}) {
      SCOPED_TRACE(::testing::Message() << trial << ": " << a0 << " " << b0 << " " << beta0 << " " << beta1 << " "
                                        << gamma);
      EXPECT_NEAR(image.s, r.s, 1e-14);
      EXPECT_NEAR(image.vp, r.vp, 1e-14);
      ++checked;
    }
  }
  EXPECT_GT(checked, 7000);
}

TEST(FrontierSearch, ListedPointsGiveUAndAVpInTheirSlot) {
  for (const bool crossed : {false, true}) {
    const frontier_settings settings = small_settings(crossed);
    for (const frontier_slot& k : small_run(crossed).slots) {
      SCOPED_TRACE(::testing::Message() << (crossed ? "crossed " : "direct ") << "slot " << k.slot);
      ASSERT_TRUE(k.point.has_value());
      EXPECT_EQ(k.status, slot_status::certified);
      EXPECT_LE(k.gap(), settings.tolerance);
      EXPECT_LE(k.lower, k.upper());
      const s_vp_tp& p = *k.point;
      const s_vp_tp again(p.a[0], p.b[0], p.beta[0], p.beta[1], p.gamma[0], crossed, moment_mode::accurate);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(again.s), std::bit_cast<std::uint64_t>(k.upper()));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(again.vp), std::bit_cast<std::uint64_t>(p.vp));
      EXPECT_EQ(frontier_slot_of(again.vp, settings), k.slot);
      EXPECT_TRUE(contains(k.vp_range, again.vp));
    }
  }
}

TEST(FrontierSearch, BothPairingsFindTheSameFrontier) {
  // The crossed pairing at beta_1 equals the direct one at 1 - beta_1, so the frontiers coincide.
  const frontier_result& direct = small_run(false);
  const frontier_result& crossed = small_run(true);
  for (std::size_t k = 0; k < direct.slots.size(); ++k) {
    EXPECT_LE(direct.slots[k].lower, crossed.slots[k].upper()) << k;
    EXPECT_LE(crossed.slots[k].lower, direct.slots[k].upper()) << k;
  }
}

TEST(FrontierSearch, SlotIntervalsFollowTheSlotRule) {
  struct window {
    std::size_t slots;
    double low, high;
  };
  for (const window& w : {window{1000, 0.0, 0.0834}, window{7, 0.01, 0.05}, window{2, 0.0, 1.0}}) {
    frontier_settings s;
    s.slots = w.slots;
    s.vp_low = w.low;
    s.vp_high = w.high;
    const double step = (w.high - w.low) / static_cast<double>(w.slots - 1);
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, w.slots / 2, w.slots - 1}) {
      SCOPED_TRACE(::testing::Message() << w.slots << " slots, slot " << k);
      const interval range = slot_vp_range(k, s);
      const double offset = k == 0 ? -1.5 : static_cast<double>(k) - 0.5;
      EXPECT_NEAR(range.lo, w.low + offset * step, 1e-14 * (std::fabs(range.lo) + step));
      EXPECT_NEAR(range.hi, w.low + (static_cast<double>(k) + 0.5) * step, 1e-14 * (std::fabs(range.hi) + step));
      const double inside = 1e-9 * step;
      EXPECT_EQ(frontier_slot_of(range.lo + inside, s), k);
      EXPECT_EQ(frontier_slot_of(range.hi - inside, s), k);
      EXPECT_EQ(frontier_slot_of(range.hi + inside, s),
                k + 1 < w.slots ? std::optional<std::size_t>(k + 1) : std::nullopt);
      if (k == 0) {
        EXPECT_EQ(frontier_slot_of(range.lo - inside, s), std::nullopt);
      }
    }
  }
  frontier_settings one;
  one.slots = 1;
  EXPECT_EQ(slot_vp_range(0, one).lo, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(frontier_slot_of(0.05, one), 0u);
}

TEST(FrontierSearch, ABudgetLeavesSoundOpenSlotsAndEmptySlotsAreProven) {
  frontier_settings settings = small_settings(false);
  settings.vp_low = 0.06;
  settings.vp_high = 0.09;
  settings.slots = 4;  // slot 2 is [0.075, 0.085), slot 3 starts above 1/12
  settings.max_boxes = 40;
  const frontier_result result = search_frontier(settings);
  EXPECT_EQ(result.slots[0].status, slot_status::open);
  EXPECT_GT(result.slots[0].gap(), settings.tolerance);
  EXPECT_NE(result.slots[2].status, slot_status::empty);
  EXPECT_EQ(result.slots[3].status, slot_status::empty);
  EXPECT_FALSE(result.slots[3].point.has_value());
  EXPECT_EQ(result.slots[3].lower, std::numeric_limits<double>::infinity());
  for (const auto& [slot, s] : grid_minimum(settings, 8)) EXPECT_LE(result.slots[slot].lower, s) << slot;
}

// The progress counters end at the slot count and the boxes of every slot, and counting changes no bound.
TEST(FrontierSearch, ProgressCountsEverySlotAndBox) {
  frontier_progress progress;
  frontier_settings settings = small_settings(false);
  settings.progress = &progress;
  const frontier_result counted = search_frontier(settings);
  EXPECT_EQ(progress.slots_done.load(), settings.slots);
  EXPECT_EQ(progress.boxes.load(), counted.boxes);
  EXPECT_GT(counted.boxes, frontier_progress::progress_boxes) << "the periodic additions are exercised";
  const frontier_result& plain = small_run(false);
  ASSERT_EQ(counted.slots.size(), plain.slots.size());
  for (std::size_t k = 0; k < plain.slots.size(); ++k) {
    EXPECT_EQ(counted.slots[k].lower, plain.slots[k].lower) << k;
    EXPECT_EQ(counted.slots[k].upper(), plain.slots[k].upper()) << k;
  }
}

TEST(FrontierSearch, TheTimeLimitStopsASlotInsideItsSearchAndSaysSo) {
  // A clock that gains a second at every reading: a limit of half a second is spent at the second
  // reading, whatever the machine's speed, so a slot whose budget of boxes is all but endless must
  // stop within a few thousand boxes and be reported open.
  frontier_settings settings;
  settings.slots = 1;
  settings.tolerance = 1e-11;
  settings.max_boxes = 1000000000000;
  settings.time_limit = 0.5;
  std::atomic<int> readings{0};
  settings.elapsed_seconds = [&readings] { return static_cast<double>(readings++); };
  const frontier_result stopped = search_frontier(settings);
  EXPECT_TRUE(stopped.timed_out);
  EXPECT_EQ(stopped.slots[0].status, slot_status::open);
  EXPECT_LE(stopped.boxes, 4096u);
  EXPECT_LE(stopped.slots[0].lower, stopped.slots[0].upper());

  // A clock past the limit from the start: every slot bounds the whole box once and stays open,
  // except the slots the whole box's enclosure proves empty.
  frontier_settings late = small_settings(false);
  late.slots = 40;
  late.vp_high = 1.0;
  late.time_limit = 0.001;
  late.elapsed_seconds = [] { return 1.0; };
  const frontier_result spent = search_frontier(late);
  EXPECT_TRUE(spent.timed_out);
  for (const frontier_slot& k : spent.slots) {
    EXPECT_LE(k.boxes, 1u) << k.slot;
    EXPECT_NE(k.status, slot_status::certified) << k.slot;
  }
  for (const auto& [slot, s] : grid_minimum(late, 5)) EXPECT_LE(spent.slots[slot].lower, s) << slot;

  // A clock that never reaches the limit: the same result as no limit, and no time-out reported.
  frontier_settings unhurried = small_settings(false);
  unhurried.time_limit = 1.0;
  unhurried.elapsed_seconds = [] { return 0.0; };
  const frontier_result done = search_frontier(unhurried);
  EXPECT_FALSE(done.timed_out);
  ASSERT_EQ(done.slots.size(), small_run(false).slots.size());
  for (std::size_t k = 0; k < done.slots.size(); ++k) {
    EXPECT_EQ(done.slots[k].status, slot_status::certified) << k;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(done.slots[k].lower),
              std::bit_cast<std::uint64_t>(small_run(false).slots[k].lower))
        << k;
    EXPECT_EQ(done.slots[k].boxes, small_run(false).slots[k].boxes) << k;
  }
}

TEST(FrontierSearch, TheBoxBudgetHoldsInsideEachSlot) {
  frontier_settings settings;
  settings.slots = 1;
  settings.tolerance = 1e-11;
  settings.max_boxes = 301;
  const frontier_result result = search_frontier(settings);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.slots[0].status, slot_status::open);
  EXPECT_LE(result.slots[0].boxes, settings.max_boxes + 1);
}

TEST(FrontierSearch, ThePlainBranchAndBoundProvesTheSameSlots) {
  // The screen and the cuts of boxes only prune more: the plain branch and bound (kept for
  // benchmarks) certifies the same slots, and each run's L lies below the other's U.
  for (const bool crossed : {false, true}) {
    frontier_settings settings = small_settings(crossed);
    settings.screen_and_cut = false;
    const frontier_result plain = search_frontier(settings);
    const frontier_result& screened = small_run(crossed);
    ASSERT_EQ(plain.slots.size(), screened.slots.size());
    for (std::size_t k = 0; k < plain.slots.size(); ++k) {
      EXPECT_EQ(plain.slots[k].status, screened.slots[k].status) << k;
      EXPECT_LE(plain.slots[k].lower, screened.slots[k].upper()) << k;
      EXPECT_LE(screened.slots[k].lower, plain.slots[k].upper()) << k;
    }
    for (const auto& [slot, s] : grid_minimum(settings, 8)) EXPECT_LE(plain.slots[slot].lower, s) << slot;
  }
}

TEST(FrontierSearch, ResultsDoNotDependOnTheThreadCount) {
  // Each slot's search is one thread's, and the per-thread memo of the enclosures changes no value:
  // one thread and four give the same bits (the suite's runs use four).
  for (const bool crossed : {false, true}) {
    frontier_settings settings = small_settings(crossed);
    settings.threads = 1;
    const frontier_result one = search_frontier(settings);
    const frontier_result& four = small_run(crossed);
    ASSERT_EQ(one.slots.size(), four.slots.size());
    EXPECT_EQ(one.boxes, four.boxes);
    for (std::size_t k = 0; k < one.slots.size(); ++k) {
      EXPECT_EQ(one.slots[k].status, four.slots[k].status) << k;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(one.slots[k].lower), std::bit_cast<std::uint64_t>(four.slots[k].lower))
          << k;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(one.slots[k].upper()), std::bit_cast<std::uint64_t>(four.slots[k].upper()))
          << k;
    }
  }
}

// A share of the slots (offset, offset + stride, ...: one process's among several) searches those
// slots exactly as the whole search does, and leaves every other slot unset, with no boxes.
TEST(FrontierSearch, AShareOfTheSlotsSearchesThemAsTheWholeSearchDoes) {
  const frontier_result& whole = small_run(false);
  const struct { std::size_t offset, stride; } shares[] = {{0, 3}, {1, 3}, {2, 3}, {1, 2}, {3, 5}, {4, 1}};
  for (const auto& share : shares) {
    SCOPED_TRACE("offset " + std::to_string(share.offset) + ", stride " + std::to_string(share.stride));
    frontier_settings settings = small_settings(false);
    settings.threads = 2;
    settings.slot_offset = share.offset;
    settings.slot_stride = share.stride;
    const frontier_result part = search_frontier(settings);
    ASSERT_EQ(part.slots.size(), whole.slots.size());
    std::uint64_t boxes = 0;
    for (std::size_t k = 0; k < part.slots.size(); ++k) {
      const frontier_slot& got = part.slots[k];
      if (k < share.offset || (k - share.offset) % share.stride != 0) {
        EXPECT_EQ(got.boxes, 0u) << k;
        EXPECT_FALSE(got.point) << k;
        continue;
      }
      const frontier_slot& want = whole.slots[k];
      boxes += want.boxes;
      EXPECT_EQ(got.slot, k);
      EXPECT_EQ(got.status, want.status) << k;
      EXPECT_EQ(got.boxes, want.boxes) << k;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got.lower), std::bit_cast<std::uint64_t>(want.lower)) << k;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got.upper()), std::bit_cast<std::uint64_t>(want.upper())) << k;
    }
    EXPECT_EQ(part.boxes, boxes);
  }
}

// Slots handed out one at a time (as another process hands them to this one), out of order: the
// same results for those slots, each reported once as its search ends, and no other slot searched.
TEST(FrontierSearch, HandedOutSlotsAreSearchedAsTheWholeSearchDoesAndReported) {
  const frontier_result& whole = small_run(false);
  std::mutex mutex;
  std::vector<std::size_t> handed{3, 0, 2}, reported;
  frontier_settings settings = small_settings(false);
  settings.threads = 2;
  settings.next_slot = [&]() -> std::optional<std::size_t> {
    const std::lock_guard lock(mutex);
    if (handed.empty()) return std::nullopt;
    const std::size_t k = handed.front();
    handed.erase(handed.begin());
    return k;
  };
  settings.slot_done = [&](const frontier_slot& slot) {
    const std::lock_guard lock(mutex);
    reported.push_back(slot.slot);
  };
  const frontier_result part = search_frontier(settings);
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(part.slots[1].boxes, 0u);
  EXPECT_EQ(part.boxes, whole.slots[0].boxes + whole.slots[2].boxes + whole.slots[3].boxes);
  for (const std::size_t k : {std::size_t{0}, std::size_t{2}, std::size_t{3}}) {
    EXPECT_EQ(part.slots[k].status, whole.slots[k].status) << k;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(part.slots[k].lower), std::bit_cast<std::uint64_t>(whole.slots[k].lower))
        << k;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(part.slots[k].upper()), std::bit_cast<std::uint64_t>(whole.slots[k].upper()))
        << k;
  }
}

}  // namespace

}  // namespace vpscan
