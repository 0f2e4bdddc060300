#pragma once

// The formats a listing is written in: the scan's and the frontier's alike.

namespace vpscan {

// tsv: the programs' listing (a "# "-header of blank-separated names, tab-separated rows); csv: a
// header of comma-separated names, comma-separated rows; json: one object holding the rows.
enum class listing_format { tsv, csv, json };

// The format's name as --format takes it: "tsv", "csv" or "json".
constexpr const char* listing_format_name(listing_format format) {
  switch (format) {
    case listing_format::csv:
      return "csv";
    case listing_format::json:
      return "json";
    case listing_format::tsv:
      break;
  }
  return "tsv";
}

}  // namespace vpscan
