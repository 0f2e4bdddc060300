#pragma once

// The slot table: per vp slot, the record with the smallest s so far (the earlier one on a tie).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "model/s_vp_tp.hpp"
#include "sweep/filled_pages.hpp"
#include "sweep/grid.hpp"
#include "sweep/kernels/best_s_view.hpp"

namespace vpscan {

class winner_table;

// Two forms. A table of records (slot_table(slots)) holds one record per filled slot, offered one
// by one; its entries cost memory by the page as slots are filled (filled_pages.hpp), so a table of
// many slots of which few are filled stays small. A table of winners (slot_table(winners,
// settings)) holds a sweep's winner_table and makes each record from its winner's grid point when
// it is read, so a sweep's result costs its winners' indices and s rather than a record each.
class slot_table {
 public:
  explicit slot_table(std::size_t slots);
  // The records of the winners of a sweep of `settings`, each evaluated by s_vp_tp from the grid
  // values of its indices, as the sweep evaluated it.
  slot_table(winner_table winners, const sweep_settings& settings);
  slot_table(slot_table&& other) noexcept;
  slot_table& operator=(slot_table&& other) noexcept;
  slot_table(const slot_table&) = delete;
  slot_table& operator=(const slot_table&) = delete;
  ~slot_table();

  std::size_t size() const;
  // The record held in slot k, or null when the slot is empty. In a table of winners the record is
  // made on the call and the pointer holds until the next call of at() on this table (so never call
  // it from two threads at once).
  const s_vp_tp* at(std::size_t k) const {
    if (winners_ == nullptr) return entries_[k];
    // A zero entry: no slot of k's chunk holds a winner (winner_table.hpp), as most of a large table.
    return chunk_entries_[k >> best_s_view::chunk_shift] == 0 ? nullptr : made(k);
  }

  // A table of records only: stores the candidate in slot k when the slot is empty or the
  // candidate's s is strictly smaller than the held record's (which is then released); otherwise
  // releases the candidate. True if stored.
  bool offer(std::size_t k, std::unique_ptr<s_vp_tp> candidate) {
    s_vp_tp*& held = entries_[k];
    if (held && !(candidate->s < held->s)) return false;
    delete held;
    held = candidate.release();
    return true;
  }

  // A table of records only: hands over the record of slot k, leaving the slot empty.
  std::unique_ptr<s_vp_tp> take(std::size_t k) { return std::unique_ptr<s_vp_tp>(std::exchange(entries_[k], nullptr)); }

  // Releases every held record (or the winners), then the table itself.
  void release();

 private:
  const s_vp_tp* made(std::size_t k) const;
  void swap(slot_table& other) noexcept;

  filled_array<s_vp_tp*> entries_;  // each owns its record
  std::unique_ptr<winner_table> winners_;  // a table of winners: these, else null
  const std::uintptr_t* chunk_entries_ = nullptr;  // a table of winners: its entry per chunk of slots
  sweep_settings settings_;                 // a table of winners: its grid
  mutable std::optional<s_vp_tp> made_;     // the record at() returned last
  mutable std::size_t bits_chunk_ = SIZE_MAX;  // a table of winners: the chunk of the slot at() read last,
  mutable std::uint64_t bits_ = 0;             // and its occupied slots (winner_table::occupied_in_chunk)
};

// What a sweep leaves: the slot table and the number of points whose vp fell outside it.
struct sweep_result {
  slot_table table;
  std::uint64_t out_of_range = 0;
  bool cancelled = false;  // the sweep was stopped early: the table covers part of the grid only
};

}  // namespace vpscan
