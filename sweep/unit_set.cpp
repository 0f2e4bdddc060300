#include "sweep/unit_set.hpp"

#include <algorithm>
#include <bit>

namespace vpscan {

void unit_set::insert_all(const unit_set& other) {
  for (std::size_t w = 0; w < words_.size(); ++w) {
    if (other.words_[w] != 0) words_[w] |= other.words_[w];
  }
}

std::uint64_t unit_set::count() const {
  std::uint64_t total = 0;
  for (const std::uint64_t word : words()) total += static_cast<std::uint64_t>(std::popcount(word));
  return total;
}

bool unit_set::operator==(const unit_set& other) const {
  return size_ == other.size_ && std::ranges::equal(words(), other.words());
}

}  // namespace vpscan
