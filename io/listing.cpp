/*
 * Writes a slot table as text, one flushed line at a time, and checks the stream after each line.
 */
#include "io/listing.hpp"

#include <cerrno>

#include "io/write_failure.hpp"

namespace vpscan {

void write_listing_header(std::ostream& out) { out << listing_header << '\n' << std::flush; }

void write_listing_row(std::ostream& out, std::size_t k, const s_vp_tp& r) {
  out << k;
  for (const double x : listing_values(r)) out << '\t' << x;
  out << '\n' << std::flush;
}

std::string write_listing(std::ostream& out, const slot_table& table) {
  std::string error;
  const auto note_failure = [&] {
    // Keeps the first failure; later rows are still attempted.
    if (error.empty()) error = stream_failure(out);
  };
  // Cleared so an errno left by earlier calls can't pass for this listing's.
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
