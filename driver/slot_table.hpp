#pragma once

// The slot table: per vp slot, the record with the smallest s so far (the earlier one on a tie).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "driver/grid.hpp"
#include "model/s_vp_tp.hpp"

#include "driver/slot_position-inl.h"

// Slot of a scaled position, truncated toward zero; empty when the truncation falls outside
// [0, slots) or the position is NaN.
inline std::optional<std::size_t> slot_of_position(double position, std::size_t slots) {
  if (!(position > -1.0 && position < static_cast<double>(slots))) return std::nullopt;
  return static_cast<std::size_t>(static_cast<std::int32_t>(position));
}

// Slot of vp by the window's slot rule; empty when it falls outside the table.
inline std::optional<std::size_t> slot_index(double vp, const slot_window& window) {
  return slot_of_position(slot_position(vp, window.lo, window.scale, 0.5), window.slots);
}

// Slot of vp in a table of `slots` entries over the window [0, 1]; empty when it falls outside the table.
inline std::optional<std::size_t> slot_index(double vp, std::size_t slots) {
  return slot_index(vp, slot_window_of(slots, 0.0, 1.0));
}

class slot_table {
 public:
  explicit slot_table(std::size_t slots) : entries_(slots) {}

  std::size_t size() const { return entries_.size(); }
  // The record held in slot k, or null when the slot is empty.
  const s_vp_tp* at(std::size_t k) const { return entries_[k].get(); }

  // Stores the candidate in slot k when the slot is empty or the candidate's s is strictly smaller
  // than the held record's (which is then released); otherwise releases the candidate. True if stored.
  bool offer(std::size_t k, std::unique_ptr<s_vp_tp> candidate) {
    std::unique_ptr<s_vp_tp>& held = entries_[k];
    if (held && !(candidate->s < held->s)) return false;
    held = std::move(candidate);
    return true;
  }

  // Hands over the record of slot k, leaving the slot empty.
  std::unique_ptr<s_vp_tp> take(std::size_t k) { return std::move(entries_[k]); }

  // Releases every held record, then the table itself.
  void release() {
    for (std::unique_ptr<s_vp_tp>& entry : entries_) entry.reset();
    entries_.clear();
    entries_.shrink_to_fit();
  }

 private:
  std::vector<std::unique_ptr<s_vp_tp>> entries_;
};

// What a sweep leaves: the slot table and the number of points whose vp fell outside it.
struct sweep_result {
  slot_table table;
  std::uint64_t out_of_range = 0;
  bool cancelled = false;  // the sweep was stopped early: the table covers part of the grid only
};
