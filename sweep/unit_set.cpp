#include "sweep/unit_set.hpp"

#include <bit>

namespace vpscan {

void unit_set::insert_all(const unit_set& other) {
  for (std::size_t w = 0; w < words_.size(); ++w) words_[w] |= other.words_[w];
}

std::uint64_t unit_set::count() const {
  std::uint64_t total = 0;
  for (const std::uint64_t word : words_) total += static_cast<std::uint64_t>(std::popcount(word));
  return total;
}

}  // namespace vpscan
