/*
 * Hands out a listing byte by byte, from a text or a descriptor, while counting lines and
 * enforcing limits on total size and line length. get rests on peek, and peek on fill, which reads
 * the next chunk once the current one is used up. The end or a problem is final and gives -1 from
 * then on.
 */
#include "explorer/listing_source.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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

int listing_source::peek() {
  if (!problem_.empty() || !fill()) return -1;
  // Unsigned, so that a byte 0xFF reads as 255 and not as the -1 of the end.
  return static_cast<unsigned char>(chunk_[at_]);
}

int listing_source::get() {
  const int c = peek();
  if (c < 0) return -1;
  // Tested after peek, so a listing of exactly the limit ends normally and one more byte is
  // refused.
  if (taken_ == max_listing_bytes) {
    problem_ = "the listing is larger than " + std::to_string(max_listing_bytes >> 30) + " GiB";
    return -1;
  }
  if (c != '\n' && column_ == max_listing_line) {
    line_of_last_ = newlines_ + 1;
    problem_ = "line longer than " + std::to_string(max_listing_line) + " bytes";
    return -1;
  }
  ++at_;
  ++taken_;
  line_of_last_ = newlines_ + 1;
  if (c == '\n') {
    ++newlines_;
    column_ = 0;
  } else {
    ++column_;
  }
  return c;
}
