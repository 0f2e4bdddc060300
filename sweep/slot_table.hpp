#pragma once

// The slot table: per vp slot, the record with the smallest s so far (the earlier one on a tie).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/s_vp_tp.hpp"
#include "sweep/grid.hpp"

namespace vpscan {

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

}  // namespace vpscan
