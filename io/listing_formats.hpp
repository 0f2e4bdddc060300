#pragma once

// The listing readers of each format, behind read_listing. Each returns what the listing holds, or the
// reason it is refused, "NAME:LINE: reason".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/checked.hpp"
#include "io/curve.hpp"
#include "io/listing_rows.hpp"
#include "io/listing_source.hpp"

namespace vpscan {

// What a listing holds: its curve's points (and scan, when the format describes its scan; the title
// is left empty) and, when asked for, every row's columns.
struct listing_read {
  vpscan::curve curve;
  std::vector<listing_row> rows;  // empty unless asked for
};

// The tsv listing (header `listing_header`, tab-separated) or the csv one (header `csv_header`, commas).
checked<listing_read> read_text_listing(listing_source& in, const std::string& name, bool csv, bool with_rows = false);

// The JSON scan output: its description and its rows, streamed.
checked<listing_read> read_json_listing(listing_source& in, const std::string& name, bool with_rows = false);

// The reason `field` (column `name`) is not a finite number, or empty with `out` set.
std::string number_problem(std::string_view name, std::string_view field, double& out);

// The reason `field` is not a slot a scan writes (a whole number below max_slots), or empty with `out` set.
std::string slot_problem(std::string_view field, std::uint64_t& out);

// "NAME:LINE: reason".
std::string at_line(const std::string& name, std::size_t line, std::string_view reason);

// The next line of a text listing into `line` (its newline dropped), counted in `line_number`: true
// with a line, false at the end after a final newline; refused ("NAME:LINE: reason") on a failed
// read, a limit, or a last line without its newline.
checked<bool> next_text_line(listing_source& in, const std::string& name, std::string& line, std::size_t& line_number);

// A row's slot after the previous one's: the reason it is refused (repeated or out of order), or empty.
std::string slot_order_problem(bool first_row, std::uint64_t previous, std::uint64_t slot);

}  // namespace vpscan
