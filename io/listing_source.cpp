/*
 * Feeds bytes to the listing readers from one chunk at a time, refilled by read(2) once used up. A
 * source over text has its whole input as the chunk and starts out ended, so it never touches a
 * descriptor. After a problem is recorded, peeking yields -1 for good.
 */
#include "io/listing_source.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vpscan {

listing_source::listing_source(std::string_view text) : chunk_(text), ended_(true) {}

listing_source::listing_source(int fd) : fd_(fd), buffer_(65536) {}

bool listing_source::fill() {
  if (at_ < chunk_.size()) return true;
  if (ended_ || !problem_.empty()) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      chunk_ = std::string_view(buffer_.data(), static_cast<std::size_t>(n));
      at_ = 0;
      return true;
    }
    if (n == 0) {
      ended_ = true;
      return false;
    }
    if (errno != EINTR) {
      problem_ = std::strerror(errno);
      return false;
    }
  }
}

std::string_view listing_source::lookahead(std::size_t n) {
  // Capped for a descriptor: with a full buffer, read would be asked for 0 bytes and its 0 taken
  // for the end.
  n = std::min(n, buffer_.empty() ? n : buffer_.size());
  while (chunk_.size() - at_ < n && !ended_ && problem_.empty()) {
    // Move the bytes not taken yet to the front of the buffer and read more behind them.
    const std::size_t kept = chunk_.size() - at_;
    if (kept != 0) std::memmove(buffer_.data(), chunk_.data() + at_, kept);  // an empty chunk may have no data
    chunk_ = std::string_view(buffer_.data(), kept);
    at_ = 0;
    const ssize_t got = ::read(fd_, buffer_.data() + kept, buffer_.size() - kept);
    if (got > 0) {
      chunk_ = std::string_view(buffer_.data(), kept + static_cast<std::size_t>(got));
    } else if (got == 0) {
      ended_ = true;
    } else if (errno != EINTR) {
      problem_ = std::strerror(errno);
    }
  }
  return chunk_.substr(at_, std::min(n, chunk_.size() - at_));
}

int listing_source::peek_slow() {
  // The problem is tested first because a limit can be hit with bytes still in the chunk, where
  // fill() would return true.
  if (!problem_.empty() || !fill()) return -1;
  return static_cast<unsigned char>(chunk_[at_]);
}

int listing_source::refuse() {
  line_of_last_ = newlines_ + 1;
  problem_ = taken_ == max_listing_bytes
                 ? "the listing is larger than " + std::to_string(max_listing_bytes >> 30) + " GiB"
                 : "line longer than " + std::to_string(max_listing_line) + " bytes";
  return -1;
}

}  // namespace vpscan
