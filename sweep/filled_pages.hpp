#pragma once

// Memory for the large arrays of a sweep (a winner table's words per chunk, finished units, records
// per slot) that costs in proportion to what is used: a large block is mapped from the system
// untouched, so that a page holds memory only once it is written, however many slots or units the
// array spans.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vpscan {

// `bytes` bytes, every aligned 8-byte word of them `pattern` until written. Below
// filled_pages::mapped_from bytes the block is an ordinary heap block, filled at once. From there on
// it is mapped: with a zero pattern from fresh anonymous memory, otherwise from one shared tile of
// the pattern mapped privately again and again, so that reading an unwritten page costs no memory of
// its own and writing it copies one page. A copy writes only the pages that differ from the pattern.
// Where the system refuses a mapping, the block is an ordinary filled heap block (the same contents).
class filled_pages {
 public:
  static constexpr std::size_t mapped_from = std::size_t{4} << 20;

  filled_pages() = default;
  filled_pages(std::size_t bytes, std::uint64_t pattern);
  filled_pages(const filled_pages& other);
  filled_pages(filled_pages&& other) noexcept { swap(other); }
  filled_pages& operator=(filled_pages other) noexcept {
    swap(other);
    return *this;
  }
  ~filled_pages();

  void* data() const { return data_; }
  std::size_t bytes() const { return bytes_; }

  void swap(filled_pages& other) noexcept;

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped (a whole number of tiles), 0 for a heap block
  std::uint64_t pattern_ = 0;
};

// `count` values of a trivially copyable T, each `fill` until written (T's bytes repeat `pattern`, its
// eight-byte form), over filled_pages.
template <class T>
class filled_array {
 public:
  filled_array() = default;
  filled_array(std::size_t count, std::uint64_t pattern) : pages_(count * sizeof(T), pattern), count_(count) {}
  filled_array(const filled_array&) = default;
  filled_array(filled_array&& other) noexcept { swap(other); }
  filled_array& operator=(filled_array other) noexcept {
    swap(other);
    return *this;
  }
  void swap(filled_array& other) noexcept {
    pages_.swap(other.pages_);
    std::swap(count_, other.count_);
  }

  std::size_t size() const { return count_; }
  T* data() { return static_cast<T*>(pages_.data()); }
  const T* data() const { return static_cast<const T*>(pages_.data()); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }

 private:
  filled_pages pages_;
  std::size_t count_ = 0;
};

// The eight-byte pattern of a double.
inline std::uint64_t pattern_of(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace vpscan
