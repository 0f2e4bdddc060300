#include "sweep/filled_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace vpscan {

namespace {

constexpr std::size_t page = 4096;
// The tile of a non-zero pattern: one shared block of the pattern, mapped once per tile of a table.
// Two MiB keep a table of 10^8 doubles at 400 mappings, far below the system's limit per process.
constexpr std::size_t tile = std::size_t{2} << 20;

void fill_words(void* data, std::size_t bytes, std::uint64_t pattern) {
  auto* out = static_cast<unsigned char*>(data);
  for (std::size_t at = 0; at + 8 <= bytes; at += 8) std::memcpy(out + at, &pattern, 8);
  for (std::size_t at = bytes - bytes % 8; at < bytes; ++at)
    out[at] = static_cast<unsigned char>(pattern >> (8 * (at % 8)));
}

// A descriptor of a tile filled with `pattern` (memfd, kept open for the process's lifetime), or -1.
int tile_of(std::uint64_t pattern) {
  static std::mutex mutex;
  static std::vector<std::pair<std::uint64_t, int>> tiles;
  const std::lock_guard lock(mutex);
  for (const auto& [p, fd] : tiles) {
    if (p == pattern) return fd;
  }
  int fd = ::memfd_create("vpscan-tile", MFD_CLOEXEC);
  if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(tile)) == 0) {
    void* at = ::mmap(nullptr, tile, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at != MAP_FAILED) {
      fill_words(at, tile, pattern);
      ::munmap(at, tile);
    } else {
      ::close(fd);
      fd = -1;
    }
  } else if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  tiles.emplace_back(pattern, fd);
  return fd;
}

// `bytes` rounded up to whole tiles, mapped as the pattern reads; null when the system refuses.
void* map_filled(std::size_t mapped, std::uint64_t pattern) {
  void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  if (pattern == 0) return base;  // fresh anonymous pages read as zero
  const int fd = tile_of(pattern);
  for (std::size_t at = 0; fd >= 0 && at < mapped; at += tile) {
    void* got = ::mmap(static_cast<char*>(base) + at, tile, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0);
    if (got == MAP_FAILED) break;
    if (at + tile == mapped) return base;
  }
  ::munmap(base, mapped);
  return nullptr;
}

}  // namespace

filled_pages::filled_pages(std::size_t bytes, std::uint64_t pattern) : bytes_(bytes), pattern_(pattern) {
  if (bytes >= mapped_from) {
    const std::size_t mapped = (bytes + tile - 1) / tile * tile;
    data_ = map_filled(mapped, pattern);
    if (data_ != nullptr) {
      mapped_ = mapped;
      return;
    }
  }
  data_ = std::malloc(bytes != 0 ? bytes : 1);
  if (data_ == nullptr) throw std::bad_alloc();
  fill_words(data_, bytes, pattern);
}

filled_pages::filled_pages(const filled_pages& other) : filled_pages(other.bytes_, other.pattern_) {
  if (mapped_ == 0 || other.mapped_ == 0) {
    std::memcpy(data_, other.data_, bytes_);
    return;
  }
  // Only the pages that differ from the pattern are written, so the copy costs what the original does.
  unsigned char fresh[page];
  fill_words(fresh, page, pattern_);
  const auto* from = static_cast<const unsigned char*>(other.data_);
  auto* to = static_cast<unsigned char*>(data_);
  for (std::size_t at = 0; at < bytes_; at += page) {
    const std::size_t size = std::min(page, bytes_ - at);
    if (std::memcmp(from + at, fresh, size) != 0) std::memcpy(to + at, from + at, size);
  }
}

filled_pages::~filled_pages() {
  if (mapped_ != 0) {
    ::munmap(data_, mapped_);
  } else {
    std::free(data_);
  }
}

void filled_pages::swap(filled_pages& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(bytes_, other.bytes_);
  std::swap(mapped_, other.mapped_);
  std::swap(pattern_, other.pattern_);
}

}  // namespace vpscan
