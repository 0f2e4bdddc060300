#pragma once

// Reads a listing into a curve, accepting only what a scan writes: the tsv listing (the programs' and
// `vpexplore scan`'s default), the csv and the JSON of `vpexplore scan --format csv|json`. Errors read
// "NAME:LINE: reason", or "NAME: reason" when no line applies; the text is raw (the caller escapes it).
//
// Refused: a first line that is not the format's header; a row without its 11 fields; a slot that is
// not a whole number below max_slots, or not above the slot before; any number that is not finite; an
// input that ends inside a row (without its final newline). In JSON: a repeated key, an unknown key,
// invalid UTF-8, nesting deeper than a scan writes, a scan description that is not one a scan writes,
// a row without one of its fields, a slot at or above the scan's "slots". A line longer than
// max_listing_line or a listing larger than max_listing_bytes is refused as soon as it is read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/checked.hpp"
#include "io/curve.hpp"
#include "io/frontier_listing_reader.hpp"
#include "io/listing_rows.hpp"
#include "io/listing_source.hpp"

namespace vpscan {

// Parses listing `text`, named `name` in errors: JSON when it begins with '{' or a blank, csv when
// with its header's 's', tsv otherwise. The curve's points (and scan, for JSON); its title is empty.
checked<curve> parse_listing(std::string_view text, const std::string& name);

// Reads the file at `path` ("-": standard input) as it arrives and parses it; the curve's title is
// the file's base name ("standard input" for "-"), which also names it in errors.
checked<curve> read_listing(const std::string& path);

// Parses listing `text` like parse_listing: every row's columns (slot, vp, s, a_0 ... gamma_1).
checked<std::vector<listing_row>> parse_listing_rows(std::string_view text, const std::string& name);

// Reads the listing open on `fd` (left open) like read_listing, named `name` in errors: every row's
// columns (slot, vp, s, a_0 ... gamma_1).
checked<std::vector<listing_row>> read_listing_rows(int fd, const std::string& name);

// A listing of either kind, as a picture draws it.
struct any_listing {
  vpscan::curve curve;                    // a scan's frontier, or a frontier listing's U over its listed points; titled
  std::vector<listing_row> rows;          // every row of a scan; a frontier listing's points (s being U)
  std::optional<frontier_read> frontier;  // a frontier listing's own rows and settings
};

// The frontier listing `read` as a picture draws it: its rows, and its points as the curve and the rows
// (untitled).
any_listing listing_of_frontier(frontier_read read);

// Reads the file at `path` ("-": standard input) as it arrives: a frontier listing
// (is_frontier_listing) by its reader, any other by the scan listing's. Titled and named in errors
// as read_listing.
checked<any_listing> read_any_listing(const std::string& path);

}  // namespace vpscan
