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
#include <map>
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
// merging tables must do the same. The two slots lie in the sentinel's chunk, and in a table large
// enough to keep lone winners, in two chunks of their own (each a lone winner throughout) and in one
// chunk (the first slot's offers all go to a lone winner, the second slot's first offer makes the
// chunk).
TEST(WinnerTable, KeepsTheFirstPointOfTheSmallestSWhateverTheOrderOfOffers) {
  struct offer_case {
    double s;
    grid_point p;
  };
  const std::vector<offer_case> offers = {
      {0.5, {{0, 0, 0, 0, 1}}}, {0.25, {{0, 1, 0, 0, 0}}}, {0.25, {{0, 0, 9, 9, 9}}}, {0.25, {{1, 0, 0, 0, 0}}},
      {0.0, {{2, 0, 0, 0, 0}}}, {-0.0, {{1, 9, 9, 9, 9}}}, {0.0, {{3, 0, 0, 0, 0}}},  {0.125, {{0, 0, 0, 0, 0}}},
  };
  // The first slot takes the first four offers (smallest 0.25, first (0, 0, 9, 9, 9)); the second
  // all of them (smallest 0 = -0, first (1, 9, 9, 9, 9)).
  const std::array<std::size_t, 2> taken = {4, offers.size()};
  const std::array<grid_point, 2> expected = {grid_point{{0, 0, 9, 9, 9}}, grid_point{{1, 9, 9, 9, 9}}};
  const std::array<double, 2> expected_s = {0.25, -0.0};
  struct layout {
    std::size_t slots;
    std::array<std::size_t, 2> at;
  };
  constexpr std::size_t large = winner_table::lone_from;  // a table that keeps lone winners
  for (const layout& l : {layout{2, {0, 1}}, layout{large, {40, 100}}, layout{large, {64, 65}}}) {
    SCOPED_TRACE(::testing::Message() << "slots " << l.at[0] << " and " << l.at[1] << " of " << l.slots);
    std::vector<std::size_t> order(offers.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::size_t permutations = 0;
    do {
      winner_table table(l.slots), left(l.slots), right(l.slots);
      for (std::size_t k = 0; k < 2; ++k) {
        for (std::size_t at = 0; at < order.size(); ++at) {
          if (order[at] >= taken[k]) continue;
          const offer_case& o = offers[order[at]];
          table.offer(l.at[k], o.s, o.p);
          (at % 2 == 0 ? left : right).offer(l.at[k], o.s, o.p);
        }
      }
      left.merge(right);
      for (const winner_table* t : {&table, &left}) {
        ASSERT_EQ(t->count(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
          const std::size_t slot = l.at[k];
          ASSERT_TRUE(t->occupied(slot));
          ASSERT_FALSE(precedes(t->where(slot), expected[k]) || precedes(expected[k], t->where(slot)))
              << "slot " << slot << ", permutation " << permutations << (t == &left ? ", merged" : "");
          ASSERT_EQ(bits(t->best_s(slot)), bits(expected_s[k])) << slot;
          // What the kernels read: the best, or +infinity for a lone winner, never below it.
          const double read = t->best_s_values()[slot];
          ASSERT_TRUE(read == HUGE_VAL || bits(read) == bits(expected_s[k])) << slot << ": " << read;
          if (slot + 1 != l.at[1] && slot + 1 < l.slots) {
            ASSERT_FALSE(t->occupied(slot + 1));
          }
        }
      }
      ++permutations;
    } while (std::next_permutation(order.begin(), order.end()) && permutations < 5040);
  }
}

// Slots at the ends of the table's chunks (the first, the last, either side of a chunk's edge),
// in small tables and one that keeps lone winners,
// keep their own winners, the sentinel after the last slot reads NaN whether or not it shares a
// chunk with slots, and copies, merges and the visit of every winner see the same winners in slot
// order.
TEST(WinnerTable, SlotsAtTheEdgesOfChunksAndTheSentinel) {
  for (const std::size_t slots : {std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{63}, std::size_t{64},
                                  std::size_t{65}, std::size_t{200}, winner_table::lone_from + 65}) {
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
      EXPECT_EQ(t->count(), used.size());
      for (std::size_t k = 0; k < slots; ++k) {
        const bool winner = std::find(used.begin(), used.end(), k) != used.end();
        ASSERT_EQ(t->occupied(k), winner) << k;
        EXPECT_EQ(bits(t->best_s(k)), bits(winner ? -static_cast<double>(k) : HUGE_VAL)) << k;
        // The kernels read a chunk's values once it is made: at its first winner in a small table,
        // else once it holds two winners (the sentinel's from the start), and +infinity before.
        const std::size_t chunk = k / best_s_view::chunk_slots;
        const bool shared = slots < winner_table::lone_from || chunk == slots / best_s_view::chunk_slots ||
                            std::count_if(used.begin(), used.end(), [&](std::size_t u) { return u / best_s_view::chunk_slots == chunk; }) > 1;
        EXPECT_EQ(bits(t->best_s_values()[k]), bits(winner && shared ? -static_cast<double>(k) : HUGE_VAL)) << k;
      }
    }
  }
}

bool same_point(const grid_point& x, const grid_point& y) { return std::equal(std::begin(x.i), std::end(x.i), std::begin(y.i)); }

// Lone winners of thousands of chunks (about 80 per store of the table, so stores grow and runs of
// probing form), offered again and again with ties, and then a second slot's winner in a third of
// those chunks, in an order of their own, each taking its chunk's lone winner out of the store (so
// entries after it move up) while other lone winners go on being offered: occupied, best s, the
// point, the visit, the count, a copy and a merge answer as a plain map of slots under the same
// order does, and the kernels read each slot's best or +infinity.
TEST(WinnerTable, LoneWinnersAndTheChunksMadeFromThemMatchAPlainMap) {
  constexpr std::size_t slots = std::size_t{1} << 22;
  struct held {
    double s;
    grid_point p;
  };
  std::map<std::size_t, held> model;
  winner_table table(slots);
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33);
  };
  const auto offer = [&](std::size_t k) {
    const double s = static_cast<double>(next() % 4) / 4.0;
    const grid_point p{{next() % 3, next() % 2, 0, 0, static_cast<std::uint32_t>(k)}};
    table.offer(k, s, p);
    const auto [at, fresh] = model.try_emplace(k, held{s, p});
    if (!fresh && (s < at->second.s || (s == at->second.s && precedes(p, at->second.p)))) at->second = {s, p};
  };
  std::vector<std::size_t> chunks;
  constexpr std::size_t size = best_s_view::chunk_slots;
  for (int n = 0; n < 20000; ++n) chunks.push_back(next() % (slots / size));
  const auto lone_slot = [](std::size_t c) { return c * size + c % size; };
  for (int round = 0; round < 3; ++round) {
    for (const std::size_t c : chunks) offer(lone_slot(c));
  }
  for (std::size_t n = 0; n < chunks.size(); n += 3) {
    const std::size_t c = chunks[n * 7919 % chunks.size()];
    offer(c * size + (c + 5) % size);
    offer(lone_slot(chunks[next() % chunks.size()]));
  }
  const auto check = [&](const winner_table& t, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(t.count(), model.size());
    auto expected = model.begin();
    t.for_each_winner([&](std::size_t k, double s, const grid_point& p) {
      ASSERT_NE(expected, model.end());
      ASSERT_EQ(k, expected->first);
      ASSERT_EQ(bits(s), bits(expected->second.s)) << k;
      ASSERT_TRUE(same_point(p, expected->second.p)) << k;
      ++expected;
    });
    ASSERT_EQ(expected, model.end());
    for (const auto& [k, h] : model) {
      ASSERT_TRUE(t.occupied(k)) << k;
      ASSERT_EQ(bits(t.best_s(k)), bits(h.s)) << k;
      ASSERT_TRUE(same_point(t.where(k), h.p)) << k;
      const double read = t.best_s_values()[k];
      ASSERT_TRUE(read == HUGE_VAL || bits(read) == bits(h.s)) << k << ": " << read;
      const std::size_t beside = k ^ 1;
      if (model.count(beside) == 0) {
        ASSERT_FALSE(t.occupied(beside)) << beside;
        ASSERT_EQ(t.best_s(beside), HUGE_VAL) << beside;
        ASSERT_EQ(t.best_s_values()[beside], HUGE_VAL) << beside;
      }
    }
  };
  check(table, "offered");
  const winner_table copy = table;
  check(copy, "copied");
  winner_table merged(slots);
  merged.merge(table);
  check(merged, "merged");
}

// Resident bytes of this process (shared pages included, as a peak-RSS figure counts them).
std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A table of 3 x 10^7 slots with a few scattered winners, copied, assigned and merged, holds a chunk
// per winner beside its word per 64 slots: the dense form held 870 MB per table.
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
  constexpr std::size_t slots = 400000;  // thousands of chunks of 64 slots
  constexpr unsigned threads = 8;
  constexpr std::uint32_t offers = 60000;
  // Offer n: a slot among a few thousand (clustered, so chunks are shared), an s with ties, a point.
  const auto offer_of = [](std::uint32_t n) {
    const std::uint32_t h = n * 2654435761u;
    // Every fifth offer goes to the slot after, mostly in the same chunk: chunks are made from
    // their lone winners while the threads offer, the copy is taken and the reader reads.
    const std::size_t slot = ((h >> 8) % 3000 * 97 + (n % 5 == 0 ? 1 : 0)) % slots;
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
  // What the kernels read meanwhile, and the exact best s, are +infinity or an offered s, never a
  // chunk not yet filled; a visit meanwhile gives offered points of their own slots in slot order.
  const auto offered_s = [](double b) {
    const double steps = b * 64.0;
    return b == HUGE_VAL || (steps == std::floor(steps) && steps >= 1.0 && steps <= 50.0);
  };
  std::thread reader([&] {
    const best_s_view best = shared.best_s_values();
    for (int round = 0; round < 20; ++round) {
      for (std::uint32_t n = 0; n < offers; n += 7) {
        const std::size_t k = std::get<0>(offer_of(n));
        ASSERT_TRUE(offered_s(best[k])) << best[k];
        ASSERT_TRUE(offered_s(shared.best_s(k))) << shared.best_s(k);
      }
    }
  });
  std::thread visitor([&] {
    for (int round = 0; round < 5; ++round) {
      std::size_t last = 0, visits = 0;
      shared.for_each_winner([&](std::size_t k, double s, const grid_point& p) {
        const auto [slot, offered, q] = offer_of(p.i[4]);
        ASSERT_TRUE(visits++ == 0 || k > last) << k;
        ASSERT_EQ(k, slot);
        ASSERT_EQ(bits(s), bits(offered)) << k;
        ASSERT_TRUE(same_point(p, q)) << k;
        last = k;
      });
    }
  });
  const winner_table meanwhile = shared;
  reader.join();
  visitor.join();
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
