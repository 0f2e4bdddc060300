#pragma once

// Per slot, the winning grid point of a sweep held as indices and s, without a record.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "sweep/filled_pages.hpp"
#include "sweep/grid.hpp"
#include "sweep/slot_points.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

bool precedes(const grid_point& x, const grid_point& y);

// The arrays cost memory by the page as slots are reached (filled_pages.hpp), so a table of many
// slots of which few are reached stays small; copies copy the occupied slots only.
//
// A table shared by threads (share_between_threads) takes offers and merges from any number of them
// at once, each slot under one of a few locks, while the unit kernels read best_s, occupied and
// version without one: the table stores and loads them as relaxed atomics, and the SIMD kernels read
// best_s_data() with plain aligned 8-byte loads, which x86-64 performs whole, so a read gives a value
// the slot held at some moment. Every such value is the s of a grid point of that slot
// and the best only decreases, so a bound above it prunes soundly whenever it was read.
class winner_table {
 public:
  explicit winner_table(std::size_t slots);
  winner_table(const winner_table& other);
  winner_table(winner_table&&) noexcept = default;
  winner_table& operator=(const winner_table& other);
  winner_table& operator=(winner_table&&) noexcept = default;

  std::size_t size() const { return occupied_.size(); }
  bool occupied(std::size_t k) const { return loaded(occupied_[k]) != 0; }
  // s of the winner of slot k; +infinity while the slot is empty.
  double best_s(std::size_t k) const { return loaded(best_s_[k]); }
  // Grid indices of the winner of slot k (meaningful when occupied).
  const grid_point& where(std::size_t k) const { return where_[k]; }
  // best_s of every slot, followed by a NaN sentinel at index size().
  const double* best_s_data() const { return best_s_.data(); }
  // Changes whenever a winner does.
  std::uint64_t version() const { return loaded(version_); }

  // From here on offer and merge may be called from many threads at once, and a copy may be taken
  // while they run (it holds each group of slots' lock while copying it); where() and to_result
  // only once they have stopped. Copies are tables of one thread.
  void share_between_threads();
  // Back to a table of one thread, once no other thread uses it.
  void keep_to_one_thread() { locks_.reset(); }

  // Takes the point for slot k when the slot is empty, when s is strictly smaller than the
  // winner's, or when s equals it and p comes earlier in sweep order. That is a total order on the
  // points of a slot, so whatever the order of the offers, the slot ends with the first point of
  // the smallest s among them; offered in sweep order, the tie rule never fires.
  void offer(std::size_t k, double s, const grid_point& p) {
    if (locks_ != nullptr) return offer_shared(k, s, p);
    if (occupied_[k] && !(s < best_s_[k]) && !(s == best_s_[k] && precedes(p, where_[k]))) return;
    take(k, s, p);
  }

  // Merges a table of another part of the grid, or of points offered ahead of the sweep: each of
  // its winners is offered, so any split of the grid merges to the sequential result. `other` must
  // not change meanwhile.
  void merge(const winner_table& other);

  // The sweep's result: a slot table of these winners (slot_table.hpp), each record made when it is
  // read; the table moves into it, or a copy does.
  sweep_result to_result(const sweep_settings& settings, std::uint64_t out_of_range) &&;
  sweep_result to_result(const sweep_settings& settings, std::uint64_t out_of_range) const&;

 private:
  // The slots of a group share one lock; a group holds whole chunks of slot_points, whose chunk is
  // made by the first set of any of its slots.
  static constexpr std::size_t group_slots = 64;
  static constexpr std::size_t lock_count = 256;
  static_assert(group_slots % slot_points::chunk_slots == 0);
  std::mutex& lock_of(std::size_t k) const { return locks_[k / group_slots % lock_count]; }
  void offer_shared(std::size_t k, double s, const grid_point& p);

  template <class T>
  static T loaded(const T& x) {
    return std::atomic_ref<T>(const_cast<T&>(x)).load(std::memory_order_relaxed);
  }
  template <class T>
  static void store(T& x, T value) {
    std::atomic_ref<T>(x).store(value, std::memory_order_relaxed);
  }
  void take(std::size_t k, double s, const grid_point& p) {
    store(best_s_[k], s);
    where_.set(k, p);
    store(occupied_[k], static_cast<unsigned char>(1));
    std::atomic_ref<std::uint64_t>(version_).fetch_add(1, std::memory_order_relaxed);
  }

  filled_array<double> best_s_;  // slots + 1 entries: +infinity while empty, then the NaN sentinel
  slot_points where_;
  filled_array<unsigned char> occupied_;
  alignas(std::atomic_ref<std::uint64_t>::required_alignment) std::uint64_t version_ = 0;
  std::unique_ptr<std::mutex[]> locks_;  // while shared between threads
};

}  // namespace vpscan
