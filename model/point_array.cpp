/*
 * Turns batches of points into records, either flattened to rows of doubles or kept as objects,
 * with a separate range check that the evaluators do not call themselves.
 */
#include "model/point_array.hpp"

namespace vpscan {

void copy_record_fields(const s_vp_tp& r, double* out) {
  for (std::size_t k = 0; k < record_field_count; ++k) out[k] = record_fields[k].of(r);
}

// Needs room for n * 12 doubles in out; point 2 starts at out[24].
void evaluate_columns(std::size_t n, const point_columns& in, bool crossed, moment_mode mode, double* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const s_vp_tp r(in.a_0[i], in.b_0[i], in.beta_0[i], in.beta_1[i], in.gamma_0[i], crossed, mode);
    copy_record_fields(r, out + i * record_field_count);
  }
}

std::size_t first_outside_unit(const double* x, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // Negated so that NaN, which fails both comparisons, is reported too.
    if (!(x[i] >= 0.0 && x[i] <= 1.0)) return i;
  }
  return n;
}

void evaluate_points(std::span<const model_point> points, bool crossed, moment_mode mode,
                     std::vector<s_vp_tp>& records) {
  records.clear();
  records.reserve(points.size());
  for (const model_point& p : points) records.emplace_back(p.a_0, p.b_0, p.beta_0, p.beta_1, p.gamma_0, crossed, mode);
}

}  // namespace vpscan
