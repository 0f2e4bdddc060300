/*
 * Streams the table's occupied slots as comma-separated rows; skipped empty slots leave gaps in
 * the slot numbers.
 */
#include "io/export_csv.hpp"

#include <cerrno>

#include "io/exact_number.hpp"
#include "io/write_failure.hpp"

namespace vpscan {

std::string export_csv(std::ostream& out, const sweep_result& result) {
  errno = 0;
  out << csv_header << '\n';
  for (std::size_t k = 0; k < result.table.size(); ++k) {
    const s_vp_tp* r = result.table.at(k);
    if (r == nullptr) continue;
    out << k;
    for (const double x : listing_values(*r)) out << ',' << exact_number(x);
    out << '\n';
  }
  // Buffered rows must go out before the check, or a late write error would be missed.
  out.flush();
  return stream_failure(out);
}

}  // namespace vpscan
