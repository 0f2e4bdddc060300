/*
 * Picks the writer for a format and passes its reason back unchanged; only json is given the
 * settings, and tsv needs just the result's table.
 */
#include "io/scan_listing.hpp"

#include "io/export_csv.hpp"
#include "io/export_json.hpp"
#include "io/listing.hpp"

namespace vpscan {

std::string write_scan_listing(std::ostream& out, listing_format format, const sweep_settings& settings,
                               const sweep_result& result) {
  switch (format) {
    case listing_format::csv:
      return export_csv(out, result);
    case listing_format::json:
      return export_json(out, settings, result);
    case listing_format::tsv:
      break;
  }
  return write_listing(out, result.table);
}

}  // namespace vpscan
