#pragma once

// A set of sweep units (numbered 0 .. size - 1) as a bitmap: the finished units of a scan. The
// bitmap costs memory by the page as units are added (filled_pages.hpp), so a grid of 10^10 units
// takes nothing before its first units are finished.

#include <cstdint>
#include <span>

#include "sweep/filled_pages.hpp"

namespace vpscan {

class unit_set {
 public:
  explicit unit_set(std::uint64_t size = 0) : size_(size), words_((size + 63) / 64, 0) {}

  std::uint64_t size() const { return size_; }
  bool contains(std::uint64_t u) const { return (words_[u / 64] >> (u % 64) & 1u) != 0; }
  void insert(std::uint64_t u) { words_[u / 64] |= std::uint64_t{1} << (u % 64); }
  // Adds every unit of `other`, a set of the same size.
  void insert_all(const unit_set& other);
  // Number of units in the set.
  std::uint64_t count() const;

  // The bitmap, unit u at bit u % 64 of word u / 64; bits past size() are zero. Write only the
  // words that are not zero, so that the pages of the others stay unused.
  std::span<const std::uint64_t> words() const { return {words_.data(), words_.size()}; }
  std::span<std::uint64_t> words() { return {words_.data(), words_.size()}; }

  bool operator==(const unit_set& other) const;

 private:
  std::uint64_t size_;
  filled_array<std::uint64_t> words_;
};

}  // namespace vpscan
