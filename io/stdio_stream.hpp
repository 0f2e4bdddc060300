#pragma once

// A std::ostream that writes through a C stdio stream, so the exporters can fill an atomic_file.

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace vpscan {

// Hands every character to the FILE at once (the FILE buffers); a failed write fails the stream.
// sync() does not flush the FILE: its owner decides when data reaches the file.
class stdio_buf : public std::streambuf {
 public:
  explicit stdio_buf(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
  }
  int sync() override { return std::ferror(file_) ? -1 : 0; }

 private:
  std::FILE* file_;
};

class stdio_ostream : public std::ostream {
 public:
  explicit stdio_ostream(std::FILE* file) : std::ostream(nullptr), buf_(file) { rdbuf(&buf_); }

 private:
  stdio_buf buf_;
};

}  // namespace vpscan
