#pragma once

// A stream buffer that takes a set number of characters and then fails, as a full disk or a closed
// pipe does.

#include <cerrno>
#include <cstddef>
#include <streambuf>
#include <string>

namespace vpscan {

// Accepts `capacity` characters, then fails every write with `error` in errno.
class failing_buffer : public std::streambuf {
 public:
  failing_buffer(std::size_t capacity, int error) : capacity_(capacity), error_(error) {}
  const std::string& written() const { return written_; }

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    if (written_.size() >= capacity_) {
      errno = error_;
      return traits_type::eof();
    }
    written_.push_back(traits_type::to_char_type(ch));
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n && !traits_type::eq_int_type(overflow(traits_type::to_int_type(s[done])), traits_type::eof()))
      ++done;
    return done;
  }

 private:
  std::string written_;
  std::size_t capacity_;
  int error_;
};

}  // namespace vpscan
