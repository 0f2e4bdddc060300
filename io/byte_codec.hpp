#pragma once

// The bytes of the checkpoint formats: integers little-endian, doubles as their IEEE bits.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vpscan {

// Appends values to a growing byte vector.
class byte_writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u32(std::uint32_t v) { little(v, 4); }
  void u64(std::uint64_t v) { little(v, 8); }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void raw(const char* text, std::size_t size) { bytes_.insert(bytes_.end(), text, text + size); }
  std::vector<unsigned char>& bytes() { return bytes_; }

 private:
  void little(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  std::vector<unsigned char> bytes_;
};

// Reads from a byte range; every read past the end sets failed() and yields zero.
class byte_reader {
 public:
  byte_reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t u8() { return static_cast<std::uint8_t>(little(1)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
  std::uint64_t u64() { return little(8); }
  double f64() { return std::bit_cast<double>(u64()); }
  bool failed() const { return failed_; }
  std::size_t left() const { return size_ - at_; }

 private:
  std::uint64_t little(std::size_t size) {
    if (size_ - at_ < size) {
      failed_ = true;
      at_ = size_;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v |= std::uint64_t{data_[at_ + i]} << (8 * i);
    at_ += size;
    return v;
  }
  const unsigned char* data_;
  std::size_t size_, at_ = 0;
  bool failed_ = false;
};

}  // namespace vpscan
