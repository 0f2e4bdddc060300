#pragma once

// The bytes of a listing, read in chunks from a descriptor (or taken from memory), with the limits
// that keep a reader's memory bounded: no line longer than max_listing_line bytes, no listing larger
// than max_listing_bytes. Counts lines for error messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vpscan {

// Longest line a listing may have, newline excluded: a row of any format is below 500 bytes.
inline constexpr std::size_t max_listing_line = 1024;
// Largest listing: 1 GiB.
inline constexpr std::uint64_t max_listing_bytes = std::uint64_t{1} << 30;

class listing_source {
 public:
  // The listing held in `text` (not copied; it must outlive the source).
  explicit listing_source(std::string_view text);
  // The listing read from `fd` (not closed here).
  explicit listing_source(int fd);

  // The next byte without taking it, or -1 at the end (end of input, a read error or a limit: see problem()).
  int peek() {
    if (at_ < chunk_.size() && problem_.empty()) return static_cast<unsigned char>(chunk_[at_]);
    return peek_slow();
  }
  // Takes the next byte, or -1 at the end.
  int get() {
    const int c = peek();
    if (c < 0) return -1;
    if (taken_ == max_listing_bytes || (c != '\n' && column_ == max_listing_line)) return refuse();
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
  // Up to `n` of the next bytes (n at most the buffer's 64 KiB) without taking them: fewer only at the
  // end of the input or after a failed read. For telling formats apart before a reader takes over.
  std::string_view lookahead(std::size_t n);
  // The line of the byte get() returned last (1 before the first).
  std::size_t line() const { return line_of_last_; }
  // Why the input ended early: a failed read ("Input/output error") or a limit; empty at a true end.
  // A stream's state, not an action's reason: peek() and get() stay byte for byte and readers ask here.
  const std::string& problem() const { return problem_; }
  // Bytes taken so far.
  std::uint64_t bytes() const { return taken_; }

 private:
  bool fill();
  int peek_slow();
  int refuse();  // sets problem_ for the limit the next byte would pass; returns -1

  int fd_ = -1;
  std::vector<char> buffer_;
  std::string_view chunk_;  // the bytes not taken yet
  std::size_t at_ = 0;
  bool ended_ = false;
  std::string problem_;
  std::uint64_t taken_ = 0;
  std::size_t newlines_ = 0;
  std::size_t line_of_last_ = 1;
  std::size_t column_ = 0;  // bytes of the current line taken so far
};

}  // namespace vpscan
