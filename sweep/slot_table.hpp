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

namespace vpscan {

// The entries cost memory by the page as slots are filled (filled_pages.hpp), so a table of many
// slots of which few are filled stays small.
class slot_table {
 public:
  explicit slot_table(std::size_t slots) : entries_(slots, 0) {}
  slot_table(slot_table&& other) noexcept { std::swap(entries_, other.entries_); }
  slot_table& operator=(slot_table&& other) noexcept {
    std::swap(entries_, other.entries_);
    return *this;
  }
  slot_table(const slot_table&) = delete;
  slot_table& operator=(const slot_table&) = delete;
  ~slot_table() { release(); }

  std::size_t size() const { return entries_.size(); }
  // The record held in slot k, or null when the slot is empty.
  const s_vp_tp* at(std::size_t k) const { return entries_[k]; }

  // Stores the candidate in slot k when the slot is empty or the candidate's s is strictly smaller
  // than the held record's (which is then released); otherwise releases the candidate. True if stored.
  bool offer(std::size_t k, std::unique_ptr<s_vp_tp> candidate) {
    s_vp_tp*& held = entries_[k];
    if (held && !(candidate->s < held->s)) return false;
    delete held;
    held = candidate.release();
    return true;
  }

  // Hands over the record of slot k, leaving the slot empty.
  std::unique_ptr<s_vp_tp> take(std::size_t k) { return std::unique_ptr<s_vp_tp>(std::exchange(entries_[k], nullptr)); }

  // Releases every held record, then the table itself.
  void release() {
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      if (entries_[k] != nullptr) delete std::exchange(entries_[k], nullptr);  // empty pages stay unused
    }
    entries_ = filled_array<s_vp_tp*>();
  }

 private:
  filled_array<s_vp_tp*> entries_;  // each owns its record
};

// What a sweep leaves: the slot table and the number of points whose vp fell outside it.
struct sweep_result {
  slot_table table;
  std::uint64_t out_of_range = 0;
  bool cancelled = false;  // the sweep was stopped early: the table covers part of the grid only
};

}  // namespace vpscan
