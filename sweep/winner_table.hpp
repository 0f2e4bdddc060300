#pragma once

// Per slot, the winning grid point of a sweep held as indices and s, without a record.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "sweep/filled_pages.hpp"
#include "sweep/grid.hpp"
#include "sweep/grid_point.hpp"
#include "sweep/kernels/best_s_view.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

bool precedes(const grid_point& x, const grid_point& y);

// The slots lie in chunks of 64 (best_s_view.hpp). A chunk no slot has reached is a zero entry. A
// chunk with one occupied slot keeps that slot's winner (slot, s, point: 40 bytes) in a small hash
// store of lone winners, and its entry reads as a shared chunk of +infinity; a chunk is made only
// when a second of its slots takes a winner, and then holds the points of its occupied slots packed
// in slot order. So a table costs one word per 64 slots, a lone winner's entry for each chunk of one
// winner and a chunk for each of more, however its winners are scattered, and reading slots never
// reached costs nothing. Copies copy what is held only.
//
// A table of fewer than lone_from slots (at most 1024 chunks, 0.6 MB of them) makes a chunk at its
// first winner instead: its kernels read every winner's s from the start.
//
// Reading +infinity for a lone winner's slot is sound for every reader of best_s_values(): each one
// uses best s only to prune (a bound strictly above it), so a larger value prunes less and the exact
// test and offer still decide. best_s, occupied and where answer exactly.
//
// A table shared by threads (share_between_threads) takes offers and merges from any number of them
// at once, each chunk and its lone winner under one of a few locks, while the unit kernels read
// best_s_values() and version without one: the table stores and loads them as relaxed atomics (a
// chunk's address with release and acquire), so a read gives a value the slot held at some moment,
// or +infinity. Every such value is the s of a grid point of that slot and the best only decreases,
// so a bound above it prunes soundly whenever it was read.
class winner_table {
 public:
  static constexpr std::size_t lone_from = std::size_t{1} << 16;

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
  // Whether slot k holds a winner (while the table is shared, at some moment).
  bool occupied(std::size_t k) const {
    const std::uintptr_t entry = entry_of(k / chunk_slots);
    if (entry == lone_word()) return lone_holds(k);
    return (loaded(reinterpret_cast<const chunk*>(entry ^ key())->occupied) >> (k % chunk_slots) & 1) != 0;
  }
  // s of the winner of slot k; +infinity while the slot is empty (while shared, at some moment).
  double best_s(std::size_t k) const {
    return entry_of(k / chunk_slots) == lone_word() ? lone_best(k) : best_s_values()[k];
  }
  // Bit j: slot c * 64 + j holds a winner, for chunk c (while shared, at some moment).
  std::uint64_t occupied_in_chunk(std::size_t c) const;
  // Grid indices of the winner of slot k (meaningful when occupied; not while shared).
  const grid_point& where(std::size_t k) const;
  // For the kernels' pruning, per slot the best s or +infinity (a lone winner's slot), never below the
  // best s, and a NaN sentinel at index size().
  best_s_view best_s_values() const { return {chunks_.data(), key()}; }
  // The entry per chunk of 64 slots, zero while none of its slots holds a winner (slots / 64 + 1
  // of them; they stay where they are while the table lives, even when it moves).
  const std::uintptr_t* chunk_entries() const { return chunks_.data(); }
  // Changes whenever a value of best_s_values() does.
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
      if (chunks_[c] == lone_word()) {
        const lone& w = *find_lone(c);
        f(w.slot - 1, w.s, w.p);
        continue;
      }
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
    offer_held(k, s, p);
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
  // Bytes of store per lone winner, at most, at a table's most lone winners (for estimates).
  static std::size_t lone_bytes();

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
  // A chunk's lone winner: slot + 1 (0 in a free entry of the store), its s and point.
  struct lone {
    std::uint64_t slot;
    double s;
    grid_point p;
  };
  // The lone winners of the chunks of one lock (chunk % lock_count), open addressed by chunk with
  // linear probing; its room a power of two, at most three quarters used (and once grown, at least
  // an eighth).
  struct lone_store {
    lone* entries = nullptr;  // malloc'd, owned; null while none are held
    std::uint32_t room = 0, used = 0;
  };
  static constexpr chunk all_infinite();  // every best +infinity, no slot occupied: empty_chunk and lone_chunk
  static const chunk empty_chunk;
  static const chunk lone_chunk;  // all +infinity, read for a chunk holding a lone winner
  static const grid_point no_point;
  static std::uintptr_t key() { return reinterpret_cast<std::uintptr_t>(&empty_chunk); }
  static std::uintptr_t lone_word() { return reinterpret_cast<std::uintptr_t>(&lone_chunk) ^ key(); }

  // The slots of a chunk share one lock, so a chunk, its points and its lone winner change under it.
  static constexpr std::size_t lock_count = 256;
  std::mutex& lock_of(std::size_t k) const { return locks_[k / chunk_slots % lock_count]; }

  std::uintptr_t entry_of(std::size_t c) const {
    return std::atomic_ref<std::uintptr_t>(const_cast<std::uintptr_t&>(chunks_[c])).load(std::memory_order_acquire);
  }
  const chunk& chunk_at(std::size_t k) const { return *reinterpret_cast<const chunk*>(entry_of(k / chunk_slots) ^ key()); }
  // occupied and best_s of slot k of a chunk that held a lone winner when its entry was read (under
  // the chunk's lock while shared, since the chunk may have been made meanwhile).
  bool lone_holds(std::size_t k) const;
  double lone_best(std::size_t k) const;
  // The lone winner of chunk c (whose entry is lone_word()), or null; with the chunk's lock held
  // while shared.
  const lone* find_lone(std::size_t c) const;
  lone* find_lone(std::size_t c) { return const_cast<lone*>(std::as_const(*this).find_lone(c)); }
  // Moves a store's entries into a room of `room` entries (a power of two above their number).
  static void rehash(lone_store& store, std::uint32_t room);
  void add_lone(std::size_t k, double s, const grid_point& p);
  void erase_lone(lone* w);
  // The chunk of slot k, made if it is empty (under its lock while shared).
  chunk& own_chunk(std::size_t k);
  // offer, with the slot's lock held while shared.
  void offer_held(std::size_t k, double s, const grid_point& p);
  // Takes p for slot k of chunk c, which holds a winner there or is made (not a lone winner's).
  void take(chunk& c, std::size_t k, double s, const grid_point& p);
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
  // slots / 64 + 1 entries: a chunk's address XOR key(), lone_word() for a lone winner's, 0 when empty
  filled_array<std::uintptr_t> chunks_;
  alignas(std::atomic_ref<std::uint64_t>::required_alignment) std::uint64_t version_ = 0;
  std::unique_ptr<lone_store[]> lones_;  // lock_count stores (null in a moved-from table)
  std::unique_ptr<std::mutex[]> locks_;  // while shared between threads
};

}  // namespace vpscan
