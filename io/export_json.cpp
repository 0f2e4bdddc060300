/*
 * Writes the settings and then the occupied slots as one JSON object, piece by piece straight to
 * the stream, so the code places every comma and bracket itself. The outcome is checked once,
 * after the final flush.
 */
#include "io/export_json.hpp"

#include <cerrno>
#include <cmath>

#include "io/exact_number.hpp"
#include "io/listing_columns.hpp"
#include "io/write_failure.hpp"
#include "model/mode_names.hpp"

namespace vpscan {

// JSON has no way to write infinities or NaN as numbers.
std::string json_number(double x) { return std::isfinite(x) ? exact_number(x) : "null"; }

std::string export_json(std::ostream& out, const sweep_settings& settings, const sweep_result& result) {
  errno = 0;
  out << '{';
  // With uniform axes the first axis's count stands for all. The comma belongs to this optional
  // field, as "slots" always follows.
  if (uniform_axes(settings)) out << "\n  \"points\": " << settings.axes[axis_a_0].count << ',';
  out << "\n  \"slots\": " << settings.slots << ",\n  \"pairing\": \"" << pairing_name(settings.crossed)
      << "\",\n  \"moment\": \"" << moment_name(settings.moment) << "\",\n  \"out_of_range\": " << result.out_of_range
      << ",\n  \"axes\": {";
  for (std::size_t a = 0; a < axis_count; ++a) {
    const axis_range& axis = settings.axes[a];
    out << (a == 0 ? "\n" : ",\n") << "    \"" << axis_names[a] << "\": {\"lo\": " << json_number(axis.lo)
        << ", \"hi\": " << json_number(axis.hi) << ", \"count\": " << axis.count << '}';
  }
  out << "\n  },\n  \"vp_range\": {\"lo\": " << json_number(settings.vp_lo)
      << ", \"hi\": " << json_number(settings.vp_hi) << "},\n  \"rows\": [";
  // The slot number cannot tell the first row, since slot 0 may be empty.
  bool first = true;
  for (std::size_t k = 0; k < result.table.size(); ++k) {
    const s_vp_tp* r = result.table.at(k);
    if (r == nullptr) continue;
    const auto values = listing_values(*r);
    out << (first ? "\n" : ",\n") << "    {\"slot\": " << k;
    for (std::size_t c = 0; c < listing_value_count; ++c)
      out << ", \"" << listing_field_name(c) << "\": " << json_number(values[c]);
    out << '}';
    first = false;
  }
  // With no rows the array closes at once as "[]".
  out << (first ? "]\n}\n" : "\n  ]\n}\n");
  out.flush();
  return stream_failure(out);
}

}  // namespace vpscan
