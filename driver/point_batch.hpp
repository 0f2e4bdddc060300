#pragma once

// Many model points at once: each evaluated as a record, in order, for fronts that read points in
// batches (standard input, arrays).

#include <cstddef>
#include <span>
#include <vector>

#include "model/s_vp_tp.hpp"

// The five numbers of a model point, in constructor order.
struct model_point {
  double a_0, b_0, beta_0, beta_1, gamma_0;
};

// Replaces `records` by the record of each point of `points`, in order, built by the record's own
// constructor with the pairing and moment given: the same bits as one point at a time.
void evaluate_points(std::span<const model_point> points, bool crossed, moment_mode mode,
                     std::vector<s_vp_tp>& records);
