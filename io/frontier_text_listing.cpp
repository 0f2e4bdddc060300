/*
 * Reads the tsv and csv forms line by line. The first line must equal the header exactly; each
 * later one is split, its fields turned into numbers, and the result handed to frontier_row_of,
 * which judges the values together. The slot is then compared with the last row kept. The first
 * refusal ends the reading, and its line number goes into the error.
 */
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include "io/frontier_columns.hpp"
#include "io/frontier_listing_reader.hpp"
#include "io/frontier_rows.hpp"
#include "io/listing_formats.hpp"
#include "io/reason_text.hpp"

namespace vpscan {

namespace {

// Field `field` of column c: nullopt when empty; the reason it is no number (inf and nan are numbers
// here: frontier_row_of says where they may stand).
std::string number_field(std::size_t c, std::string_view field, std::optional<double>& out) {
  // `out` is left as it was, which for a fresh frontier_numbers is nullopt.
  if (field.empty()) return {};
  double value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // A range error passes this test if the whole field was consumed, so that "1e999" gets the more
  // exact reason below instead of being called no number.
  if (end != field.data() + field.size() || (ec != std::errc() && ec != std::errc::result_out_of_range) ||
      field[0] == '+')
    return std::string(frontier_columns[c]) + " is not a number: " + quoted(field);
  if (ec == std::errc::result_out_of_range)
    return std::string(frontier_columns[c]) + " is out of the range of a double: " + quoted(field);
  out = value;
  return {};
}

checked<frontier_row> parse_row(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  // Empty fields are kept, also after a trailing separator: "a,,b," splits into "a", "", "b" and
  // "". The count below therefore counts columns, not values.
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (fields.size() != frontier_columns.size()) {
    return failure{"expected " + std::to_string(frontier_columns.size()) + (separator == ',' ? " comma" : " tab") +
                   "-separated fields, found " + std::to_string(fields.size())};
  }
  std::uint64_t slot = 0;
  if (std::string reason = slot_problem(fields[0], slot); !reason.empty()) return failure{reason};
  frontier_numbers numbers;
  // Slot (column 0) and boxes (the last) are parsed apart as 64-bit whole numbers, since a double
  // is no longer exact for each of them above 2^53. Their entries in `numbers` stay nullopt.
  for (std::size_t c = 1; c + 1 < fields.size(); ++c) {
    if (c == frontier_status_column) continue;
    if (std::string reason = number_field(c, fields[c], numbers[c]); !reason.empty()) return failure{reason};
  }
  const std::string_view boxes_text = fields.back();
  std::uint64_t boxes = 0;
  const auto [end, ec] = std::from_chars(boxes_text.data(), boxes_text.data() + boxes_text.size(), boxes);
  if (boxes_text.empty() || boxes_text[0] == '-' || ec != std::errc() || end != boxes_text.data() + boxes_text.size())
    return failure{"boxes is not a whole number: " + quoted(boxes_text)};
  // null_lower is false because the text forms spell out inf and -inf, so an empty L is a refusal
  // here.
  return frontier_row_of(slot, fields[frontier_status_column], numbers, boxes, false);
}

}  // namespace

checked<frontier_read> read_frontier_text_listing(listing_source& in, const std::string& name, bool csv) {
  const std::string header = frontier_header(csv);
  frontier_read read;
  std::string line;
  std::size_t line_number = 0;
  for (;;) {
    const checked<bool> more = next_text_line(in, name, line, line_number);
    if (!more.ok()) return failure{more.error()};
    if (!*more) break;
    if (line_number == 1) {
      if (line != header) return failure{at_line(name, 1, "expected the frontier listing header '" + header + "'")};
      continue;
    }
    checked<frontier_row> row = parse_row(line, csv ? ',' : '\t');
    if (!row.ok()) return failure{at_line(name, line_number, row.error())};
    // back() must not be called on an empty vector, so the first row passes 0 as its predecessor
    // together with the flag.
    const bool first_row = read.rows.empty();
    if (std::string reason = slot_order_problem(first_row, first_row ? 0 : read.rows.back().slot, row->slot);
        !reason.empty()) {
      return failure{at_line(name, line_number, reason)};
    }
    read.rows.push_back(*row);
  }
  // Only an input without a single line fails here; a header with no rows after it is a valid
  // listing of zero rows.
  if (line_number == 0) return failure{name + ": empty file, expected a frontier listing"};
  return read;
}

}  // namespace vpscan
