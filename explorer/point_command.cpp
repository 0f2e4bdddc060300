#include "explorer/point_command.hpp"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "io/error_line.hpp"
#include "io/exact_number.hpp"
#include "io/export_json.hpp"
#include "model/s_vp_tp.hpp"

namespace vpscan {

int run_point(const point_options& options, std::ostream& out, std::ostream& err) {
  const s_vp_tp r(options.a_0, options.b_0, options.beta_0, options.beta_1, options.gamma_0, options.crossed,
                  options.moment);
  const double values[] = {r.s,       r.vp,      r.a[0],     r.a[1],     r.b[0], r.b[1],
                           r.beta[0], r.beta[1], r.gamma[0], r.gamma[1], r.P[0], r.P[1]};
  static_assert(std::size(values) == std::size(record_field_names));
  errno = 0;
  if (options.format == output_format::json) {
    out << '{';
    for (std::size_t i = 0; i < std::size(values); ++i) {
      out << (i == 0 ? "\"" : ", \"") << record_field_names[i] << "\": " << json_number(values[i]);
    }
    out << "}\n";
  } else {
    for (std::size_t i = 0; i < std::size(values); ++i)
      out << record_field_names[i] << '\t' << exact_number(values[i]) << '\n';
  }
  out.flush();
  if (out) return 0;
  report_line(err, std::string("write error: ") + std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

}  // namespace vpscan
