/*
 * Hands the result's table to write_listing and passes its return value through.
 */
#include "io/export_tsv.hpp"

#include "io/listing.hpp"

namespace vpscan {

int export_tsv(std::ostream& out, const sweep_result& result) { return write_listing(out, result.table); }

}  // namespace vpscan
