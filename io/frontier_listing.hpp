#pragma once

// The frontier's listing: per slot its vp interval, status, bounds L and U, gap and the point of U (vp
// and the listing's fields but s, which is U), then the boxes evaluated. tsv has a "# "-header of
// blank-separated names and tab-separated rows, csv commas throughout, json one object with the
// search's settings and totals and "rows". Numbers in %.17g; a missing value is empty (tsv, csv) or
// null (json).

#include <ostream>
#include <string>

#include "frontier/frontier_search.hpp"
#include "io/frontier_listing_reader.hpp"
#include "io/listing_format.hpp"

namespace vpscan {

// Writes `result` of the search under `settings` in `format`. Empty on success, else the reason the
// failed write gives (write_failure_reason).
std::string write_frontier_listing(std::ostream& out, listing_format format, const frontier_settings& settings,
                                   const frontier_result& result);

// What a reader reads back from the JSON listing of `result` under `settings`, without the text.
frontier_read frontier_read_of(const frontier_settings& settings, const frontier_result& result);

}  // namespace vpscan
