/*
 * Reads a tab- or comma-separated listing into a curve, refusing it at the first fault with a
 * reason. read_text_listing pulls lines through next_text_line, matches the first against the
 * header and passes the others to parse_row, which has slot_problem and number_problem convert the
 * fields. Those two return an empty string for a good field and write its value through a
 * reference, so the value counts only when the reason is empty. Slots must strictly increase from
 * row to row.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>
#include <vector>

#include "io/listing_columns.hpp"
#include "io/listing_formats.hpp"
#include "io/reason_text.hpp"
#include "sweep/grid_limits.hpp"

namespace vpscan {

namespace {

// One row into `point` and `row`; the reason it is refused, or empty.
std::string parse_row(std::string_view line, char separator, curve_point& point, listing_row& row) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    // Empty fields are kept: two separators in a row enclose one and a trailing separator adds
    // one, so a surplus separator shows up in the count below.
    const std::size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Checked before any indexing, as the loop below reads fields[c + 1], one past the slot.
  if (fields.size() != listing_column_count) {
    return "expected " + std::to_string(listing_column_count) + (separator == ',' ? " comma" : " tab") +
           "-separated fields, found " + std::to_string(fields.size());
  }
  std::uint64_t slot = 0;
  if (std::string reason = slot_problem(fields[0], slot); !reason.empty()) return reason;
  row.slot = slot;
  for (std::size_t c = 0; c < listing_value_count; ++c) {
    if (std::string reason = number_problem(listing_field_name(c), fields[c + 1], row.values[c]); !reason.empty())
      return reason;
  }
  point = {static_cast<std::size_t>(slot), row.values[0], row.values[1]};
  return {};
}

}  // namespace

std::string number_problem(std::string_view name, std::string_view field, double& out) {
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  // from_chars stops at the first character it cannot use, so "1.5x" yields 1.5 and is refused
  // only because end falls short. A range error passes this test to get its own reason below.
  if (field.empty() || end != field.data() + field.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range))
    return std::string(name) + " is not a number: " + quoted(field);
  if (ec == std::errc::result_out_of_range)
    return std::string(name) + " is out of the range of a double: " + quoted(field);
  // Needed because from_chars accepts "inf" and "nan".
  if (!std::isfinite(out)) return std::string(name) + " is not finite: " + quoted(field);
  return {};
}

std::string slot_problem(std::string_view field, std::uint64_t& out) {
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  // A number too large for 64 bits is refused here too, through ec; a sign or a leading blank
  // fails the digit test.
  if (field.empty() || field[0] < '0' || field[0] > '9' || ec != std::errc() || end != field.data() + field.size())
    return "slot is not a whole number: " + quoted(field);
  if (out >= max_slots)
    return "slot " + std::string(field) + " is beyond the last a scan has (" + std::to_string(max_slots - 1) + ")";
  return {};
}

std::string at_line(const std::string& name, std::size_t line, std::string_view reason) {
  return name + ":" + std::to_string(line) + ": " + std::string(reason);
}

checked<bool> next_text_line(listing_source& in, const std::string& name, std::string& line, std::size_t& line_number) {
  line.clear();
  int c = 0;
  while ((c = in.get()) >= 0 && c != '\n') line.push_back(static_cast<char>(c));
  // Tested before the end of the input, so that a read that failed is not taken for a listing that
  // ended.
  if (!in.problem().empty()) return failure{at_line(name, in.line(), in.problem())};
  if (c < 0 && line.empty()) return false;  // the end, after a newline
  // Advances only when something was read, so an empty input leaves it at 0, which
  // read_text_listing reports as an empty file.
  ++line_number;
  if (c < 0) return failure{at_line(name, line_number, "the listing ends inside a row (no newline at its end)")};
  return true;
}

std::string slot_order_problem(bool first_row, std::uint64_t previous, std::uint64_t slot) {
  if (first_row || slot > previous) return {};
  if (slot == previous) return "slot " + std::to_string(slot) + " repeats the row before";
  return "slot " + std::to_string(slot) + " follows slot " + std::to_string(previous) + ": slots must increase";
}

checked<listing_read> read_text_listing(listing_source& in, const std::string& name, bool csv, bool with_rows) {
  const std::string_view header = csv ? std::string_view(csv_header) : std::string_view(listing_header);
  listing_read read;
  std::string line;
  std::size_t line_number = 0;
  for (;;) {
    const checked<bool> more = next_text_line(in, name, line, line_number);
    if (!more.ok()) return failure{more.error()};
    if (!*more) break;
    if (line_number == 1) {
      if (line != header) return failure{at_line(name, 1, "expected the listing header '" + std::string(header) + "'")};
      continue;
    }
    curve_point point;
    listing_row row;
    if (std::string reason = parse_row(line, csv ? ',' : '\t', point, row); !reason.empty())
      return failure{at_line(name, line_number, reason)};
    const bool first_row = read.curve.points.empty();
    // back() is undefined on an empty vector, so the first row passes 0, which slot_order_problem
    // ignores; a listing may therefore start at slot 0.
    if (std::string reason = slot_order_problem(first_row, first_row ? 0 : read.curve.points.back().slot, point.slot);
        !reason.empty()) {
      return failure{at_line(name, line_number, reason)};
    }
    read.curve.points.push_back(point);
    if (with_rows) read.rows.push_back(row);
  }
  // A header without rows passes this test and gives an empty curve.
  if (line_number == 0) return failure{name + ": empty file, expected a listing"};
  return read;
}

}  // namespace vpscan
