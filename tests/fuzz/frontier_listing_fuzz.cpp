// The frontier listing readers (tsv, csv, JSON) on any bytes. Properties: the text parser and the
// descriptor reader accept the same inputs and read the same rows, bit for bit; a refusal has a
// reason.

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <string_view>

#include "io/frontier_listing_reader.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using namespace vpscan;

bool same_bits(double x, double y) { return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y); }

bool same_row(const frontier_row& x, const frontier_row& y) {
  if (x.slot != y.slot || x.status != y.status || x.boxes != y.boxes || !same_bits(x.vp_low, y.vp_low) ||
      !same_bits(x.vp_high, y.vp_high) || !same_bits(x.lower, y.lower) || x.point.has_value() != y.point.has_value()) {
    return false;
  }
  return !x.point || fuzz::same_rows({*x.point}, {*y.point});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const checked<frontier_read> parsed = parse_frontier_listing(text, "input");
  const int fd = fuzz::memory_file(text);
  const checked<frontier_read> read = read_frontier_listing(fd, "input");
  fuzz::require(fcntl(fd, F_GETFD) != -1, "read_frontier_listing leaves its descriptor open");
  close(fd);

  fuzz::require(parsed.ok() == read.ok(), "the text parser and the descriptor reader accept the same inputs");
  if (!parsed.ok()) {
    fuzz::require(!parsed.error().empty() && parsed.error() == read.error(), "a refusal has the same reason from both");
    return 0;
  }
  fuzz::require(parsed->rows.size() == read->rows.size() && parsed->slots == read->slots, "both read the same rows");
  for (std::size_t r = 0; r < parsed->rows.size(); ++r) {
    fuzz::require(same_row(parsed->rows[r], read->rows[r]), "both read the same values");
  }
  return 0;
}
