#pragma once

// Records of many points at once, for fronts that read points in batches (standard input, arrays):
// every value is built by the record's own constructor, the same bits as one point at a time.

#include <cstddef>
#include <span>
#include <vector>

#include "model/moment.hpp"
#include "model/record_fields.hpp"
#include "model/s_vp_tp.hpp"

namespace vpscan {

// Copies the record's fields, in the order of record_fields, to out[0 .. record_field_count).
void copy_record_fields(const s_vp_tp& r, double* out);

// The five inputs of n points, each an array of n doubles: a_0, b_0, beta_0, beta_1, gamma_0.
struct point_columns {
  const double* a_0;
  const double* b_0;
  const double* beta_0;
  const double* beta_1;
  const double* gamma_0;
};

// Builds the record of each point i < n and writes its fields to out[i * record_field_count ...];
// every value is bit for bit the field of s_vp_tp(a_0[i], ..., gamma_0[i], crossed, mode).
void evaluate_columns(std::size_t n, const point_columns& in, bool crossed, moment_mode mode, double* out);

// Index of the first x[i] outside [0, 1] (NaN and infinities included), or n when there is none.
std::size_t first_outside_unit(const double* x, std::size_t n);

// The five numbers of a model point, in constructor order.
struct model_point {
  double a_0, b_0, beta_0, beta_1, gamma_0;
};

// Replaces `records` by the record of each point of `points`, in order, built with the pairing and
// moment given.
void evaluate_points(std::span<const model_point> points, bool crossed, moment_mode mode,
                     std::vector<s_vp_tp>& records);

}  // namespace vpscan
