// The winner table: whatever the order of the offers, the first point in sweep order among those of
// the smallest s, and the same after merging tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "sweep/winner_table.hpp"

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
      {0.5, {{0, 0, 0, 0, 1}}},  {0.25, {{0, 1, 0, 0, 0}}}, {0.25, {{0, 0, 9, 9, 9}}}, {0.25, {{1, 0, 0, 0, 0}}},
      {0.0, {{2, 0, 0, 0, 0}}},  {-0.0, {{1, 9, 9, 9, 9}}}, {0.0, {{3, 0, 0, 0, 0}}},  {0.125, {{0, 0, 0, 0, 0}}},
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

}  // namespace

}  // namespace vpscan
