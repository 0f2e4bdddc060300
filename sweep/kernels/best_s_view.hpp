#pragma once

// What the unit kernels read of a table of winners: the best s of each slot, looked up by slot.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vpscan {

// The best s of slots 0 to `slots` (the last the NaN sentinel), in chunks of 64 slots: chunk
// k / 64's entry, XOR the view's key, is the address of that chunk's 64 values. A table of winners
// keeps its empty chunks as zero entries, all pointing (through the key) at one shared chunk of
// +infinity, so slots never written cost no memory however often they are read. Entries may change
// while they are read (a table shared by threads): each is loaded whole, the chunk's address with
// acquire so that the values it was published with are seen.
class best_s_view {
 public:
  static constexpr unsigned chunk_shift = 6;
  static constexpr std::size_t chunk_slots = std::size_t{1} << chunk_shift;

  best_s_view(const std::uintptr_t* chunks, std::uintptr_t key) : chunks_(chunks), key_(key) {}

  double operator[](std::size_t k) const {
    const std::uintptr_t entry =
        std::atomic_ref<std::uintptr_t>(const_cast<std::uintptr_t&>(chunks_[k >> chunk_shift]))
            .load(std::memory_order_acquire);
    double& value = reinterpret_cast<double*>(entry ^ key_)[k & (chunk_slots - 1)];
    return std::atomic_ref<double>(value).load(std::memory_order_relaxed);
  }

 private:
  const std::uintptr_t* chunks_;
  std::uintptr_t key_;
};

// A view of a plain array of best s (slots entries and the NaN sentinel), for kernels run on a table
// of their own. The array must outlive the view and not move.
class best_s_array {
 public:
  explicit best_s_array(const std::vector<double>& best) {
    for (std::size_t at = 0; at < best.size(); at += best_s_view::chunk_slots)
      chunks_.push_back(reinterpret_cast<std::uintptr_t>(best.data() + at));
  }
  operator best_s_view() const { return {chunks_.data(), 0}; }

 private:
  std::vector<std::uintptr_t> chunks_;
};

}  // namespace vpscan
