#pragma once

// Per slot, the winning grid point of a sweep held as indices and s, without a record.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "sweep/filled_pages.hpp"
#include "sweep/grid.hpp"
#include "sweep/grid_point.hpp"
#include "sweep/kernels/best_s_view.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

bool precedes(const grid_point& x, const grid_point& y);

// The slots lie in chunks of 32 (best_s_view.hpp), each made when one of its slots first takes a
// winner and holding the points of its occupied slots packed in slot order; a chunk no slot has
// reached is a zero entry. So a table costs its winners' chunks and points and one word per 32
// slots, however its winners are scattered, and reading slots never reached costs nothing. Copies
// copy the chunks made only.
//
// A table shared by threads (share_between_threads) takes offers and merges from any number of them
// at once, each chunk under one of a few locks, while the unit kernels read best s, occupied and
// version without one: the table stores and loads them as relaxed atomics (a chunk's address with
// release and acquire), so a read gives a value the slot held at some moment. Every such value is
// the s of a grid point of that slot and the best only decreases, so a bound above it prunes
// soundly whenever it was read.
class winner_table {
 public:
  explicit winner_table(std::size_t slots);
  winner_table(const winner_table& other);
  winner_table(winner_table&& other) noexcept { swap(other); }
  winner_table& operator=(const winner_table& other);
  winner_table& operator=(winner_table&& other) noexcept {
    winner_table(std::move(other)).swap(*this);
    return *this;
  }
  ~winner_table();

  std::size_t size() const { return slots_; }
  bool occupied(std::size_t k) const { return (loaded(chunk_at(k).occupied) >> (k % chunk_slots) & 1) != 0; }
  // s of the winner of slot k; +infinity while the slot is empty.
  double best_s(std::size_t k) const { return best_s_values()[k]; }
  // Grid indices of the winner of slot k (meaningful when occupied).
  const grid_point& where(std::size_t k) const {
    const chunk& c = chunk_at(k);
    const std::uint64_t bit = std::uint64_t{1} << (k % chunk_slots);
    return (c.occupied & bit) != 0 ? c.points[rank_of(c.occupied, bit)] : no_point;
  }
  // best_s of every slot and a NaN sentinel at index size(), for the kernels.
  best_s_view best_s_values() const { return {chunks_.data(), key()}; }
  // Changes whenever a winner does.
  std::uint64_t version() const { return loaded(version_); }
  // The number of occupied slots (of a table shared by threads, at some moment of the count).
  std::uint64_t count() const;

  // Calls f(k, s, p) for each occupied slot k in increasing order, with its winner's s and point.
  // While the table is shared, each chunk is visited under its lock (so a visit sees each slot's
  // winner at one moment, and offers to that chunk wait for it).
  template <class F>
  void for_each_winner(F&& f) const {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      if (loaded(chunks_[c]) == 0) continue;
      std::unique_lock<std::mutex> lock;
      if (locks_ != nullptr) lock = std::unique_lock(lock_of(c * chunk_slots));
      const chunk& h = chunk_at(c * chunk_slots);
      std::size_t n = 0;
      for (std::uint64_t bits = h.occupied; bits != 0; bits &= bits - 1, ++n) {
        const auto j = static_cast<std::size_t>(__builtin_ctzll(bits));
        f(c * chunk_slots + j, h.best[j], h.points[n]);
      }
    }
  }

  // From here on offer and merge may be called from many threads at once, and a copy may be taken
  // while they run (it holds each chunk's lock while copying it); where() and to_result only once
  // they have stopped. Copies are tables of one thread.
  void share_between_threads();
  // Back to a table of one thread, once no other thread uses it.
  void keep_to_one_thread() { locks_.reset(); }

  // Takes the point for slot k when the slot is empty, when s is strictly smaller than the
  // winner's, or when s equals it and p comes earlier in sweep order. That is a total order on the
  // points of a slot, so whatever the order of the offers, the slot ends with the first point of
  // the smallest s among them; offered in sweep order, the tie rule never fires.
  void offer(std::size_t k, double s, const grid_point& p) {
    if (locks_ != nullptr) return offer_shared(k, s, p);
    if (!takes(k, s, p)) return;
    take(k, s, p);
  }

  // Merges a table of another part of the grid, or of points offered ahead of the sweep: each of
  // its winners is offered, so any split of the grid merges to the sequential result. `other` must
  // not change meanwhile, unless it is shared.
  void merge(const winner_table& other);

  // The sweep's result: a slot table of these winners (slot_table.hpp), each record made when it is
  // read; the table moves into it, or a copy does.
  sweep_result to_result(const sweep_settings& settings, std::uint64_t out_of_range) &&;
  sweep_result to_result(const sweep_settings& settings, std::uint64_t out_of_range) const&;

  // Bytes of one chunk as allocated, without its points, for estimates of a table's memory.
  static std::size_t chunk_bytes();

 private:
  static constexpr std::size_t chunk_slots = best_s_view::chunk_slots;
  // best comes first: a chunk's address is that of its values (best_s_view).
  struct chunk {
    double best[chunk_slots];  // +infinity while empty; the NaN sentinel at slot size() in the last chunk
    std::uint64_t occupied;    // bit j: slot j of the chunk holds a winner
    grid_point* points;        // the occupied slots' points in slot order (malloc'd, owned), or null
    std::uint32_t capacity;    // points' room
  };
  // Where the point of the occupied slot `bit` lies among a chunk's points.
  static std::size_t rank_of(std::uint64_t occupied, std::uint64_t bit) {
    return static_cast<std::size_t>(__builtin_popcountll(occupied & (bit - 1)));
  }
  static const chunk empty_chunk;
  static const grid_point no_point;
  static std::uintptr_t key() { return reinterpret_cast<std::uintptr_t>(&empty_chunk); }

  // The slots of a chunk share one lock, so a chunk and its points are made under it.
  static constexpr std::size_t lock_count = 256;
  std::mutex& lock_of(std::size_t k) const { return locks_[k / chunk_slots % lock_count]; }

  const chunk& chunk_at(std::size_t k) const {
    return *reinterpret_cast<const chunk*>(
        std::atomic_ref<std::uintptr_t>(const_cast<std::uintptr_t&>(chunks_[k / chunk_slots]))
            .load(std::memory_order_acquire) ^
        key());
  }
  // The chunk of slot k, made if it is empty (under its lock while shared).
  chunk& own_chunk(std::size_t k);
  bool takes(std::size_t k, double s, const grid_point& p) const {
    const chunk& c = chunk_at(k);
    const std::size_t j = k % chunk_slots;
    return !(c.occupied >> j & 1) || s < c.best[j] || (s == c.best[j] && precedes(p, where(k)));
  }
  void take(std::size_t k, double s, const grid_point& p);
  void offer_shared(std::size_t k, double s, const grid_point& p);
  void swap(winner_table& other) noexcept;

  template <class T>
  static T loaded(const T& x) {
    return std::atomic_ref<T>(const_cast<T&>(x)).load(std::memory_order_relaxed);
  }
  template <class T>
  static void store(T& x, T value) {
    std::atomic_ref<T>(x).store(value, std::memory_order_relaxed);
  }

  std::size_t slots_ = 0;
  filled_array<std::uintptr_t> chunks_;  // slots / 32 + 1 entries: a chunk's address XOR key(), 0 when empty
  alignas(std::atomic_ref<std::uint64_t>::required_alignment) std::uint64_t version_ = 0;
  std::unique_ptr<std::mutex[]> locks_;  // while shared between threads
};

}  // namespace vpscan
