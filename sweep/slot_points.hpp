#pragma once

// Per slot, the grid indices of its winner. A small table holds them in one array; a large one in
// chunks of a few slots each, made when a slot of theirs first gets a winner, so that winners
// scattered over many slots cost about their own size rather than a page each.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sweep/filled_pages.hpp"

namespace vpscan {

// Grid indices of a point, a_0 to gamma_0; lexicographic order is sweep order.
struct grid_point {
  std::uint32_t i[5];
};

class slot_points {
 public:
  static constexpr std::size_t chunk_slots = 8;  // slots per chunk of the chunked form
  explicit slot_points(std::size_t slots);
  slot_points(slot_points&& other) noexcept = default;
  // The chunks held before go to `other`, whose destructor releases them.
  slot_points& operator=(slot_points&& other) noexcept {
    dense_.swap(other.dense_);
    chunks_.swap(other.chunks_);
    return *this;
  }
  slot_points(const slot_points&) = delete;
  slot_points& operator=(const slot_points&) = delete;
  ~slot_points();

  // The point of slot k: the last one set, or all zero indices.
  const grid_point& operator[](std::size_t k) const {
    if (dense_ != nullptr) return dense_[k];
    const chunk* c = chunks_[k / chunk_slots];
    return c != nullptr ? c->points[k % chunk_slots] : none_;
  }
  void set(std::size_t k, const grid_point& p) {
    if (dense_ != nullptr) {
      dense_[k] = p;
    } else {
      chunk_of(k).points[k % chunk_slots] = p;
    }
  }

 private:
  struct chunk {
    grid_point points[chunk_slots];
  };
  chunk& chunk_of(std::size_t k);

  static const grid_point none_;
  std::unique_ptr<grid_point[]> dense_;  // the small form; null for the chunked one
  filled_array<chunk*> chunks_;          // the chunked form: each chunk owned, null until first set
};

}  // namespace vpscan
