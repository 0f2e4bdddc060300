#pragma once

// Reads the frontier's listing (io/frontier_listing.hpp) in each of its formats back into numbers,
// accepting only what `vpexplore frontier` writes. Errors read "NAME:LINE: reason", or "NAME: reason"
// when no line applies; the text is raw (the caller escapes it).
//
// Refused: a first line that is not the format's header; a row without its 17 fields; a slot that is
// not a whole number below max_slots, or not above the slot before; a status other than certified,
// open and empty; a number that is not finite (L is +inf exactly for an empty slot, and may be -inf
// for an open one); a point given in part; a certified slot without a point, an empty slot with one;
// vp_low not below vp_high; L above U, or a gap that is not U - L; an input that ends inside a row.
// In JSON besides: a repeated or unknown key, a setting that is not one the frontier writes, nesting
// deeper than it writes, a row without one of its fields, a slot at or above "slots". The limits of
// listing_source (line length, size) hold as for scan listings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontier/frontier_search.hpp"
#include "io/checked.hpp"
#include "io/listing_rows.hpp"
#include "io/listing_source.hpp"

namespace vpscan {

// One row of the frontier's listing.
struct frontier_row {
  std::uint64_t slot = 0;
  double vp_low = 0;  // the slot's vp interval, its ends rounded outward
  double vp_high = 0;
  slot_status status = slot_status::open;
  double lower = 0;                  // L; +inf for an empty slot
  std::optional<listing_row> point;  // the point of U: its listing values, s being U; none when not listed
  std::uint64_t boxes = 0;
  double upper() const { return point ? point->values[1] : 0; }  // U (only with a point)
};

// What a frontier listing holds. The settings are known from JSON only.
struct frontier_read {
  std::vector<frontier_row> rows;  // in slot order
  std::optional<std::uint64_t> slots;
  std::optional<double> vp_low, vp_high;  // the slot window
  std::vector<std::string> scan;  // phrases for a picture: "1000 slots", "vp window 0:0.0834", "direct pairing", ...
};

// The tsv form (a "# "-header of blank-separated names, tab-separated rows) or the csv form.
checked<frontier_read> read_frontier_text_listing(listing_source& in, const std::string& name, bool csv);

// The JSON form: its settings and rows, streamed.
checked<frontier_read> read_frontier_json_listing(listing_source& in, const std::string& name);

// Whether the listing about to be read from `in` (nothing is taken) is a frontier listing: its first
// line is the frontier's tsv or csv header, or it is JSON whose first 4 KiB name "tolerance", a key
// only the frontier writes.
bool is_frontier_listing(listing_source& in);

// Reads the frontier listing in `in`, named `name` in errors, in whichever of its formats it is
// (JSON when it begins with '{' or a blank, csv when with its header's 's', tsv otherwise).
checked<frontier_read> read_frontier_source(listing_source& in, const std::string& name);

// Parses frontier listing `text`, named `name` in errors.
checked<frontier_read> parse_frontier_listing(std::string_view text, const std::string& name);

// Reads the frontier listing open on `fd` (left open) as it arrives, named `name` in errors.
checked<frontier_read> read_frontier_listing(int fd, const std::string& name);

}  // namespace vpscan
