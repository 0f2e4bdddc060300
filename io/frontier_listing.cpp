/*
 * Writes a frontier result as tsv, csv or json, and can also turn it into a frontier_read in
 * memory. row_fields gives one slot's columns as text, and both write_delimited and write_json
 * draw on it, so the formats agree on the numbers; json turns blanks and infinities into null.
 * write_frontier_listing picks the format and reports a failed write.
 */
#include "io/frontier_listing.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "io/curve.hpp"
#include "io/exact_number.hpp"
#include "io/frontier_columns.hpp"
#include "io/export_json.hpp"
#include "io/write_failure.hpp"
#include "model/mode_names.hpp"
#include "model/record_fields.hpp"

namespace vpscan {

namespace {

// The fields of one row as text, in frontier_columns order; a missing value is empty; numbers in
// %.17g ("inf" for an empty slot's L).
std::vector<std::string> row_fields(const frontier_slot& k) {
  // Fields are pushed in column order, and their number has to match frontier_columns, because
  // write_json looks up each name by the field's index.
  std::vector<std::string> f = {std::to_string(k.slot), exact_number(k.vp_range.lo), exact_number(k.vp_range.hi),
                                slot_status_name(k.status)};
  f.push_back(k.status == slot_status::empty ? "inf" : exact_number(k.lower));
  if (k.point) {
    const s_vp_tp& r = *k.point;
    f.push_back(exact_number(r.s));  // U
    f.push_back(exact_number(k.gap()));
    const auto values = listing_values(r);
    for (std::size_t c = 0; c < listing_value_count; ++c) {
      if (!frontier_holds_s(c)) f.push_back(exact_number(values[c]));
    }
  } else {
    f.emplace_back();                                                                   // U
    // An empty slot's gap is written as 0; an open slot without a point leaves it blank.
    f.push_back(k.status == slot_status::empty ? std::string(1, '0') : std::string());  // gap
    // The blank point columns keep boxes in the last place.
    f.resize(f.size() + frontier_point_column_count);
  }
  f.push_back(std::to_string(k.boxes));
  return f;
}

void write_delimited(std::ostream& out, const frontier_result& result, char separator, bool hash_header) {
  // The tsv header is separated by blanks after its #, while the rows below it use tabs.
  out << frontier_header(!hash_header) << '\n';
  for (const frontier_slot& k : result.slots) {
    const std::vector<std::string> f = row_fields(k);
    for (std::size_t i = 0; i < f.size(); ++i) out << (i == 0 ? "" : std::string(1, separator)) << f[i];
    out << '\n';
  }
}

void write_json(std::ostream& out, const frontier_settings& s, const frontier_result& result) {
  double largest = 0.0;
  // Starting from 0, a result without slots gives 0. An infinite gap goes out as null through
  // json_number.
  for (const frontier_slot& k : result.slots) largest = std::max(largest, k.gap());
  // A time limit of 0 or less goes out as null, by way of a NaN given to json_number.
  out << "{\n  \"slots\": " << s.slots << ",\n  \"vp_range\": [" << exact_number(s.vp_low) << ", "
      << exact_number(s.vp_high) << "],\n  \"pairing\": \"" << pairing_name(s.crossed)
      << "\",\n  \"moment\": \"accurate\",\n  \"tolerance\": " << exact_number(s.tolerance)
      << ",\n  \"max_boxes\": " << s.max_boxes
      << ",\n  \"time_limit\": " << json_number(s.time_limit > 0 ? s.time_limit : std::nan(""))
      << ",\n  \"timed_out\": " << (result.timed_out ? "true" : "false") << ",\n  \"boxes\": " << result.boxes
      << ",\n  \"largest_gap\": " << json_number(largest) << ",\n  \"rows\": [";
  for (std::size_t i = 0; i < result.slots.size(); ++i) {
    const std::vector<std::string> f = row_fields(result.slots[i]);
    out << (i == 0 ? "\n    {" : ",\n    {");
    for (std::size_t c = 0; c < f.size(); ++c) {
      const std::string& v = f[c];
      // The fields are already text, so what JSON cannot hold is known by its spelling: an empty
      // slot's L, "inf", becomes null, and so does a blank U.
      const bool finite = !v.empty() && v != "inf" && v != "-inf" && v != "nan" && v != "-nan";
      out << (c == 0 ? "" : ", ") << '"' << frontier_columns[c] << "\": ";
      if (c == frontier_status_column) {
        out << '"' << v << '"';
      } else {
        out << (finite ? v : std::string("null"));
      }
    }
    out << '}';
  }
  out << (result.slots.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

// Fills the members that the JSON reader fills, with the description made by the same function, so
// a result can be used like a listing read back from a file.
frontier_read frontier_read_of(const frontier_settings& settings, const frontier_result& result) {
  frontier_read read;
  for (const frontier_slot& k : result.slots) {
    frontier_row row;
    row.slot = k.slot;
    row.vp_low = k.vp_range.lo;
    row.vp_high = k.vp_range.hi;
    row.status = k.status;
    row.lower = k.lower;
    row.boxes = k.boxes;
    if (k.point) row.point = listing_row_of(k.slot, *k.point);
    read.rows.push_back(row);
  }
  read.slots = settings.slots;
  read.vp_low = settings.vp_low;
  read.vp_high = settings.vp_high;
  read.scan = frontier_description(static_cast<double>(settings.slots), settings.vp_low, settings.vp_high,
                                   pairing_name(settings.crossed));
  return read;
}

std::string write_frontier_listing(std::ostream& out, listing_format format, const frontier_settings& settings,
                                   const frontier_result& result) {
  // Cleared so that an errno left by earlier work is not taken for the reason of this write.
  errno = 0;
  switch (format) {
    case listing_format::tsv:
      write_delimited(out, result, '\t', true);
      break;
    case listing_format::csv:
      write_delimited(out, result, ',', false);
      break;
    case listing_format::json:
      write_json(out, settings, result);
      break;
  }
  // Buffered bytes may fail only when they are passed on; without the flush, stream_failure would
  // look too early.
  out.flush();
  return stream_failure(out);
}

}  // namespace vpscan
