// The listing writers on any table of finite values. Property: the readers accept every listing the
// writers write, in each format, with the same slots, and with the same doubles where the format
// carries them in full (csv and JSON).

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "io/export_csv.hpp"
#include "io/export_json.hpp"
#include "io/listing.hpp"
#include "io/listing_reader.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using namespace vpscan;

constexpr std::size_t max_rows = 64;

// The input as rows: per row one byte of slot step (1 to 256), then ten doubles as their bits; a
// value that is not finite (no scan writes one) becomes its byte count modulo 7.
std::vector<listing_row> rows_from(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t row_bytes = 1 + 8 * listing_value_count;
  std::vector<listing_row> rows;
  std::uint64_t slot = 0;
  for (std::size_t at = 0; at + row_bytes <= size && rows.size() < max_rows; at += row_bytes) {
    listing_row row;
    slot += rows.empty() ? data[at] : std::uint64_t{data[at]} + 1;
    row.slot = slot;
    for (std::size_t c = 0; c < listing_value_count; ++c) {
      std::uint64_t bits;
      std::memcpy(&bits, data + at + 1 + 8 * c, 8);
      const double v = std::bit_cast<double>(bits);
      row.values[c] = std::isfinite(v) ? v : static_cast<double>(bits % 7);
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<listing_row> read_back(const std::string& text, const char* format) {
  const int fd = fuzz::memory_file(text);
  checked<std::vector<listing_row>> rows = read_listing_rows(fd, format);
  close(fd);
  if (!rows.ok()) {
    std::fprintf(stderr, "%s listing refused: %s\n", format, rows.error().c_str());
    fuzz::property_failed("the readers accept what the writers write");
  }
  return *rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<listing_row> rows = rows_from(data, size);
  if (rows.empty()) return 0;
  const std::size_t slots = static_cast<std::size_t>(rows.back().slot + 1 + (size % 3));
  const sweep_result result{fuzz::table_of(rows, slots), size, false};
  const sweep_settings settings = uniform_settings(2 + static_cast<std::uint32_t>(size % 5), slots, (size & 1) != 0,
                                                   (size & 2) != 0 ? moment_mode::accurate : moment_mode::strict);

  std::ostringstream tsv, csv, json;
  fuzz::require(write_listing(tsv, result.table).empty() && export_csv(csv, result).empty() &&
                    export_json(json, settings, result).empty(),
                "writing to a string stream cannot fail");

  const std::vector<listing_row> from_tsv = read_back(tsv.str(), "tsv");
  fuzz::require(from_tsv.size() == rows.size(), "a tsv listing keeps every row");
  for (std::size_t r = 0; r < rows.size(); ++r) fuzz::require(from_tsv[r].slot == rows[r].slot, "a tsv listing keeps every slot");
  fuzz::require(fuzz::same_rows(read_back(csv.str(), "csv"), rows), "a csv listing keeps every double");
  fuzz::require(fuzz::same_rows(read_back(json.str(), "json"), rows), "a JSON listing keeps every double");
  return 0;
}
