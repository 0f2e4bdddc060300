// The listing readers (tsv, csv, JSON) on any bytes. Properties: the text parser and the descriptor
// reader agree on what they accept and on every value; what they accept, written back by the
// scan's own writers, reads back to the same doubles (csv and JSON, whose numbers are %.17g) or to a
// fixed point (tsv, whose numbers are the stream's six digits), and writing it again gives the same
// bytes.

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "io/export_csv.hpp"
#include "io/listing.hpp"
#include "io/listing_columns.hpp"
#include "io/listing_reader.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using namespace vpscan;

// Tables up to this many slots are written back; a listing may name a slot up to max_slots.
constexpr std::uint64_t max_rewritten_slots = 1 << 16;

std::vector<listing_row> rows_of(std::string_view text) {
  const int fd = fuzz::memory_file(text);
  checked<std::vector<listing_row>> rows = read_listing_rows(fd, "input");
  close(fd);
  return rows.ok() ? *rows : std::vector<listing_row>{};
}

std::string written(const std::vector<listing_row>& rows, bool tsv) {
  sweep_result result{fuzz::table_of(rows, static_cast<std::size_t>(rows.back().slot + 1)), 0, false};
  std::ostringstream out;
  const std::string failed = tsv ? write_listing(out, result.table) : export_csv(out, result);
  fuzz::require(failed.empty(), "writing to a string stream cannot fail");
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const checked<curve> parsed = parse_listing(text, "input");

  const int fd = fuzz::memory_file(text);
  const checked<std::vector<listing_row>> read = read_listing_rows(fd, "input");
  fuzz::require(fcntl(fd, F_GETFD) != -1, "read_listing_rows leaves its descriptor open");
  close(fd);

  fuzz::require(parsed.ok() == read.ok(), "parse_listing and read_listing_rows accept the same inputs");
  if (!parsed.ok()) {
    fuzz::require(!parsed.error().empty(), "a refusal has a reason");
    return 0;
  }
  const std::vector<listing_row>& rows = *read;
  fuzz::require(parsed->points.size() == rows.size(), "both readers see the same rows");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const curve_point& p = parsed->points[r];
    fuzz::require(p.slot == rows[r].slot && std::bit_cast<std::uint64_t>(p.vp) == std::bit_cast<std::uint64_t>(rows[r].values[0]) &&
                      std::bit_cast<std::uint64_t>(p.s) == std::bit_cast<std::uint64_t>(rows[r].values[1]),
                  "both readers read the same slot, vp and s");
  }
  if (rows.empty() || rows.back().slot >= max_rewritten_slots) return 0;

  const bool tsv = text.starts_with(std::string_view(listing_header));
  const std::string once = written(rows, tsv);
  const std::vector<listing_row> again = rows_of(once);
  fuzz::require(!again.empty(), "the readers accept what the writers write");
  if (!tsv) fuzz::require(fuzz::same_rows(rows, again), "csv and JSON values survive a rewrite bit for bit");
  fuzz::require(written(again, tsv) == once, "a rewritten listing is a fixed point of read and write");
  return 0;
}
