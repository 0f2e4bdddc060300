#include "io/listing.hpp"

#include <cerrno>

namespace vpscan {

void write_listing_header(std::ostream& out) { out << listing_header << '\n' << std::flush; }

void write_listing_row(std::ostream& out, std::size_t k, const s_vp_tp& r) {
  out << k;
  for (const double x : listing_values(r)) out << '\t' << x;
  out << '\n' << std::flush;
}

int write_listing(std::ostream& out, const slot_table& table) {
  int error = 0;
  const auto note_failure = [&] {
    if (!out && error == 0) error = errno != 0 ? errno : EIO;
  };
  errno = 0;
  write_listing_header(out);
  note_failure();
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (const s_vp_tp* record = table.at(k)) {
      write_listing_row(out, k, *record);
      note_failure();
    }
  }
  return error;
}

}  // namespace vpscan
