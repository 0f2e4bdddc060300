#pragma once

// The listing readers of each format, behind read_listing. Each fills out.points (and out.scan when
// the format describes its scan) and returns the reason a listing is refused, "NAME:LINE: reason".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/curve.hpp"
#include "io/listing_rows.hpp"
#include "io/listing_source.hpp"

namespace vpscan {

// The tsv listing (header `listing_header`, tab-separated) or the csv one (header `csv_header`, commas).
std::string read_text_listing(listing_source& in, const std::string& name, bool csv, curve& out,
                              std::vector<listing_row>* rows = nullptr);

// The JSON scan output: its description and its rows, streamed.
std::string read_json_listing(listing_source& in, const std::string& name, curve& out,
                              std::vector<listing_row>* rows = nullptr);

// "NAME:LINE: reason".
std::string at_line(const std::string& name, std::size_t line, std::string_view reason);

// A row's slot after the previous one's: the reason it is refused (repeated or out of order), or empty.
std::string slot_order_problem(bool first_row, std::uint64_t previous, std::uint64_t slot);

}  // namespace vpscan
