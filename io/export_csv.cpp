#include "io/export_csv.hpp"

#include <cerrno>

#include "io/exact_number.hpp"

namespace vpscan {

int export_csv(std::ostream& out, const sweep_result& result) {
  errno = 0;
  out << csv_header << '\n';
  for (std::size_t k = 0; k < result.table.size(); ++k) {
    const s_vp_tp* r = result.table.at(k);
    if (r == nullptr) continue;
    out << k;
    for (const double x :
         {r->vp, r->s, r->a[0], r->a[1], r->b[0], r->b[1], r->beta[0], r->beta[1], r->gamma[0], r->gamma[1]}) {
      out << ',' << exact_number(x);
    }
    out << '\n';
  }
  out.flush();
  return out ? 0 : (errno != 0 ? errno : EIO);
}

}  // namespace vpscan
