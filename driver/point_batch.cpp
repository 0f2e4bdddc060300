/*
 * Evaluates the points one at a time into the caller's vector, whose old records go but whose
 * capacity is reused.
 */
#include "driver/point_batch.hpp"

void evaluate_points(std::span<const model_point> points, bool crossed, moment_mode mode,
                     std::vector<s_vp_tp>& records) {
  records.clear();
  records.reserve(points.size());
  for (const model_point& p : points) records.emplace_back(p.a_0, p.b_0, p.beta_0, p.beta_1, p.gamma_0, crossed, mode);
}
