// The winner table: whatever the order of the offers, the first point in sweep order among those of
// the smallest s, and the same after merging tables.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <fstream>
#include <thread>
#include <vector>

#include "sweep/fast_sweep.hpp"
#include "sweep/reference_sweep.hpp"
#include "sweep/winner_table.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/show.hpp"

namespace vpscan {

namespace {

// Seeding offers points out of sweep order: the table must keep, whatever the order of the offers,
// the first point in sweep order among those of the smallest s (-0 and +0 counting as equal), and
// merging tables must do the same.
TEST(WinnerTable, KeepsTheFirstPointOfTheSmallestSWhateverTheOrderOfOffers) {
  struct offer_case {
    double s;
    grid_point p;
  };
  const std::vector<offer_case> offers = {
      {0.5, {{0, 0, 0, 0, 1}}}, {0.25, {{0, 1, 0, 0, 0}}}, {0.25, {{0, 0, 9, 9, 9}}}, {0.25, {{1, 0, 0, 0, 0}}},
      {0.0, {{2, 0, 0, 0, 0}}}, {-0.0, {{1, 9, 9, 9, 9}}}, {0.0, {{3, 0, 0, 0, 0}}},  {0.125, {{0, 0, 0, 0, 0}}},
  };
  // Slot 0 takes the first four offers (smallest 0.25, first (0, 0, 9, 9, 9)); slot 1 all of them
  // (smallest 0 = -0, first (1, 9, 9, 9, 9)).
  const std::array<std::size_t, 2> taken = {4, offers.size()};
  const std::array<grid_point, 2> expected = {grid_point{{0, 0, 9, 9, 9}}, grid_point{{1, 9, 9, 9, 9}}};
  std::vector<std::size_t> order(offers.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::size_t permutations = 0;
  do {
    winner_table table(2), left(2), right(2);
    for (std::size_t k = 0; k < 2; ++k) {
      for (std::size_t at = 0; at < order.size(); ++at) {
        if (order[at] >= taken[k]) continue;
        const offer_case& o = offers[order[at]];
        table.offer(k, o.s, o.p);
        (at % 2 == 0 ? left : right).offer(k, o.s, o.p);
      }
    }
    left.merge(right);
    for (const winner_table* t : {&table, &left}) {
      for (std::size_t k = 0; k < 2; ++k) {
        ASSERT_TRUE(t->occupied(k));
        ASSERT_FALSE(precedes(t->where(k), expected[k]) || precedes(expected[k], t->where(k)))
            << "slot " << k << ", permutation " << permutations << (t == &left ? ", merged" : "");
      }
    }
    ++permutations;
  } while (std::next_permutation(order.begin(), order.end()) && permutations < 5040);
}

// Slots at the ends of the table's chunks of 32 (the first, the last, either side of a chunk's edge)
// keep their own winners, the sentinel after the last slot reads NaN whether or not it shares a
// chunk with slots, and copies, merges and the visit of every winner see the same winners in slot
// order.
TEST(WinnerTable, SlotsAtTheEdgesOfChunksAndTheSentinel) {
  for (const std::size_t slots : {std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{64}, std::size_t{200}}) {
    SCOPED_TRACE(slots);
    std::vector<std::size_t> used;
    for (const std::size_t k : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{63}, std::size_t{64}, std::size_t{127},
                                std::size_t{128}, slots - 1}) {
      if (k < slots && std::find(used.begin(), used.end(), k) == used.end()) used.push_back(k);
    }
    std::sort(used.begin(), used.end());
    winner_table table(slots);
    for (const std::size_t k : used) table.offer(k, -static_cast<double>(k), grid_point{{1, 2, 3, 4, static_cast<std::uint32_t>(k)}});
    winner_table merged(slots);
    merged.merge(table);
    const winner_table copy = table;
    winner_table handed_over(0);  // as a job's table after its final state took it
    handed_over.merge(table);
    EXPECT_EQ(handed_over.count(), 0u);
    for (const winner_table* t : std::array<const winner_table*, 3>{&table, &merged, &copy}) {
      EXPECT_TRUE(std::isnan(t->best_s_values()[slots])) << "the sentinel";
      std::vector<std::size_t> visited;
      t->for_each_winner([&](std::size_t k, double s, const grid_point& p) {
        visited.push_back(k);
        EXPECT_EQ(bits(s), bits(-static_cast<double>(k)));
        EXPECT_EQ(p.i[4], k);
      });
      EXPECT_EQ(visited, used);
      for (std::size_t k = 0; k < slots; ++k) {
        const bool winner = std::find(used.begin(), used.end(), k) != used.end();
        ASSERT_EQ(t->occupied(k), winner) << k;
        EXPECT_EQ(bits(t->best_s_values()[k]), bits(winner ? -static_cast<double>(k) : HUGE_VAL)) << k;
      }
    }
  }
}

// Resident bytes of this process (shared pages included, as a peak-RSS figure counts them).
std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A table of 3 x 10^7 slots with a few scattered winners, copied, assigned and merged, holds a chunk
// per winner beside its word per 32 slots: the dense form held 870 MB per table.
TEST(WinnerTable, LargeTablesHoldOnlyThePagesTheirWinnersUse) {
  constexpr std::size_t slots = 30000000;
  const std::uint64_t before = resident_bytes();
  winner_table table(slots);
  std::vector<std::size_t> used;
  for (std::size_t k = 17; k < slots; k += slots / 40) used.push_back(k);
  for (const std::size_t k : used)
    table.offer(k, 1.0 / static_cast<double>(k), grid_point{{1, 2, 3, 4, static_cast<std::uint32_t>(k % 7)}});
  winner_table copy = table;
  winner_table assigned(slots);  // its own winner's chunk is released by the assignment (LeakSanitizer)
  assigned.offer(3, 0.5, grid_point{{1, 1, 1, 1, 1}});
  assigned = copy;
  winner_table merged(slots);
  merged.merge(assigned);
  for (const winner_table* t : {&table, &copy, &assigned, &merged}) {
    ASSERT_EQ(t->size(), slots);
    EXPECT_TRUE(std::isnan(t->best_s_values()[slots])) << "the sentinel";
    for (const std::size_t k : used) {
      ASSERT_TRUE(t->occupied(k));
      EXPECT_EQ(t->best_s(k), 1.0 / static_cast<double>(k));
      EXPECT_EQ(t->where(k).i[4], k % 7);
      EXPECT_FALSE(t->occupied(k + 1));
      EXPECT_EQ(t->best_s_values()[k + 1], HUGE_VAL);
    }
  }
  EXPECT_EQ(copy.version(), table.version());
  // Under the sanitizers (VPSCAN_SANITIZED) the allocator and shadow memory have costs of their own.
  if (std::getenv("VPSCAN_SANITIZED") == nullptr) {
    EXPECT_LT(resident_bytes() - std::min(before, resident_bytes()), std::uint64_t{32} << 20);
  }
}

// Threads offering into one shared table at once, many to the same slots and to slots of the same
// chunk of grid indices, leave the table one thread offering everything leaves; a copy taken and
// the best s read meanwhile hold only offered points and s, each in its own slot.
TEST(WinnerTable, SharedTableTakesOffersFromManyThreadsAtOnce) {
  constexpr std::size_t slots = 400000;  // thousands of chunks of 32 slots
  constexpr unsigned threads = 8;
  constexpr std::uint32_t offers = 60000;
  // Offer n: a slot among a few thousand (clustered, so chunks are shared), an s with ties, a point.
  const auto offer_of = [](std::uint32_t n) {
    const std::uint32_t h = n * 2654435761u;
    const std::size_t slot = (h >> 8) % 3000 * 97 % slots;
    const double s = static_cast<double>((h >> 4) % 50 + 1) / 64.0;
    return std::make_tuple(slot, s, grid_point{{h % 5, n % 7, n % 3, (h >> 3) % 11, n}});
  };
  winner_table alone(slots);
  for (std::uint32_t n = 0; n < offers; ++n) {
    const auto [slot, s, p] = offer_of(n);
    alone.offer(slot, s, p);
  }
  winner_table shared(slots);
  shared.share_between_threads();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::uint32_t n = t; n < offers; n += threads) {
        const auto [slot, s, p] = offer_of(n);
        shared.offer(slot, s, p);
      }
    });
  }
  // What the kernels read meanwhile is +infinity or an offered s, never a chunk not yet filled.
  std::thread reader([&] {
    const best_s_view best = shared.best_s_values();
    for (int round = 0; round < 20; ++round) {
      for (std::uint32_t n = 0; n < offers; n += 7) {
        const double b = best[std::get<0>(offer_of(n))];
        const double steps = b * 64.0;
        ASSERT_TRUE(b == HUGE_VAL || (steps == std::floor(steps) && steps >= 1.0 && steps <= 50.0)) << b;
      }
    }
  });
  const winner_table meanwhile = shared;
  reader.join();
  for (std::thread& thread : pool) thread.join();
  for (std::size_t k = 0; k < slots; ++k) {
    ASSERT_EQ(shared.occupied(k), alone.occupied(k)) << k;
    if (meanwhile.occupied(k)) {
      const grid_point& p = meanwhile.where(k);
      const auto [slot, s, q] = offer_of(p.i[4]);
      EXPECT_EQ(slot, k);
      EXPECT_EQ(bits(meanwhile.best_s(k)), bits(s));
      EXPECT_TRUE(std::equal(std::begin(p.i), std::end(p.i), std::begin(q.i)));
      EXPECT_TRUE(shared.occupied(k));
    }
    if (!alone.occupied(k)) continue;
    EXPECT_EQ(bits(shared.best_s(k)), bits(alone.best_s(k))) << k;
    EXPECT_TRUE(std::equal(std::begin(shared.where(k).i), std::end(shared.where(k).i), std::begin(alone.where(k).i)))
        << k;
  }
}

// Tables of many chunks (here 600000 slots) give the literal sweep's records, on one thread and
// several.
TEST(WinnerTable, LargeTablesGiveTheLiteralSweepsRecords) {
  const sweep_settings settings = uniform_settings(9, 600000, true);
  const sweep_result expected = reference_sweep(settings, nullptr);
  for (const unsigned threads : {1u, 3u}) {
    const sweep_result got = parallel_sweep(settings, threads);
    ASSERT_EQ(got.table.size(), expected.table.size());
    EXPECT_EQ(got.out_of_range, expected.out_of_range);
    std::size_t filled = 0;
    for (std::size_t k = 0; k < expected.table.size(); ++k) {
      const s_vp_tp* e = expected.table.at(k);
      const s_vp_tp* g = got.table.at(k);
      filled += e != nullptr ? 1 : 0;
      ASSERT_EQ(e == nullptr, g == nullptr) << k;
      if (e != nullptr) {
        ASSERT_TRUE(same_bits(*e, *g)) << k << ": " << show(e) << " against " << show(g);
      }
    }
    EXPECT_GT(filled, 500u);
  }
}

}  // namespace

}  // namespace vpscan
