#pragma once

// The formats a listing is written in: the scan's and the frontier's alike.

namespace vpscan {

// tsv: the programs' listing (a "# "-header of blank-separated names, tab-separated rows); csv: a
// header of comma-separated names, comma-separated rows; json: one object holding the rows.
enum class listing_format { tsv, csv, json };

}  // namespace vpscan
