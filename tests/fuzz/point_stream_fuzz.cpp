// `vpexplore point -` on any input. Properties: the rows and the status do not depend on how the
// input arrives (all at once from a file, or through a pipe in pieces whose sizes the input picks),
// and a refusal is one line of printable text.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "explorer/point_stream.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using namespace vpscan;

struct run {
  int status;
  std::string out, err;
};

run stream(const point_options& options, int fd) {
  std::ostringstream out, err;
  const int status = run_point_stream(options, fd, "input", out, err);
  return {status, out.str(), err.str()};
}

// The same input through a pipe, written in pieces of 1 to 16 bytes by a second thread.
run stream_in_pieces(const point_options& options, std::string_view text, unsigned seed) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) fuzz::property_failed("pipe");
  std::thread writer([&text, seed, in = ends[1]] {
    unsigned state = seed | 1;
    for (std::size_t at = 0; at < text.size();) {
      state = state * 1103515245u + 12345u;
      const std::size_t piece = std::min<std::size_t>(1 + (state >> 16) % 16, text.size() - at);
      const ssize_t n = write(in, text.data() + at, piece);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    close(in);
  });
  run result = stream(options, ends[0]);
  writer.join();
  close(ends[0]);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  point_options options;
  options.from_input = true;
  options.crossed = (data[0] & 1) != 0;
  options.moment = (data[0] & 2) != 0 ? moment_mode::accurate : moment_mode::strict;
  options.format = (data[0] & 12) == 0 ? listing_format::csv : (data[0] & 12) == 4 ? listing_format::json : listing_format::tsv;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const int fd = fuzz::memory_file(text);
  const run whole = stream(options, fd);
  close(fd);
  const run pieces = stream_in_pieces(options, text, data[0]);
  fuzz::require(whole.status == pieces.status && whole.out == pieces.out && whole.err == pieces.err,
                "the rows do not depend on how the input arrives");
  fuzz::require(whole.status == 0 || whole.status == 2, "reading memory and writing a string stream cannot fail");
  if (whole.status == 2) {
    fuzz::require(std::count(whole.err.begin(), whole.err.end(), '\n') == 1 && whole.err.back() == '\n',
                  "a refusal is one line");
    fuzz::require(std::all_of(whole.err.begin(), whole.err.end() - 1,
                              [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; }),
                  "a refusal's bytes are escaped");
  }
  return 0;
}
