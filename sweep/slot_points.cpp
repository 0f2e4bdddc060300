/*
 * Builds and frees the storage of both forms; a non-null dense_ marks the small one.
 */
#include "sweep/slot_points.hpp"

namespace vpscan {

const grid_point slot_points::none_{};

slot_points::slot_points(std::size_t slots) {
  if (slots * sizeof(grid_point) < filled_pages::mapped_from) {
    dense_ = std::make_unique<grid_point[]>(slots == 0 ? 1 : slots);
  } else {
    chunks_ = filled_array<chunk*>((slots + chunk_slots - 1) / chunk_slots, 0);
  }
}

slot_points::~slot_points() {
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    if (chunks_[c] != nullptr) delete chunks_[c];
  }
}

slot_points::chunk& slot_points::chunk_of(std::size_t k) {
  chunk*& c = chunks_[k / chunk_slots];
  // Value-initialized, so the chunk's other slots still read as zero indices until they are set.
  if (c == nullptr) c = new chunk{};
  return *c;
}

}  // namespace vpscan
