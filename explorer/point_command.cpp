/*
 * Evaluates one record from the options and prints its fields in table order, as one JSON object
 * or as tab-separated lines, then turns the state of the stream into the exit status.
 */
#include "explorer/point_command.hpp"

#include <cerrno>
#include <string>

#include "io/error_line.hpp"
#include "io/exact_number.hpp"
#include "io/export_json.hpp"
#include "io/write_failure.hpp"
#include "model/record_fields.hpp"
#include "model/s_vp_tp.hpp"

namespace vpscan {

int run_point(const point_options& options, std::ostream& out, std::ostream& err) {
  const s_vp_tp r(options.a_0, options.b_0, options.beta_0, options.beta_1, options.gamma_0, options.crossed,
                  options.moment);
  // Drops an errno left by earlier calls, so a value found after the writes was set since.
  errno = 0;
  if (options.format == listing_format::json) {
    out << '{';
    for (std::size_t i = 0; i < record_field_count; ++i) {
      out << (i == 0 ? "\"" : ", \"") << record_fields[i].name << "\": " << json_number(record_fields[i].of(r));
    }
    out << "}\n";
  } else {
    for (const record_field& field : record_fields) out << field.name << '\t' << exact_number(field.of(r)) << '\n';
  }
  // Flushed before the check, since buffered text could still fail after 0 was returned.
  out.flush();
  const std::string error = stream_failure(out);
  if (error.empty()) return 0;
  report_line(err, "write error: " + error);
  return 1;
}

}  // namespace vpscan
