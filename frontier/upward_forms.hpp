#pragma once

// The sums of a box's mean-value forms, f(c) + sum_i g_i o_i with o_i = x_i - c_i, with every
// operation rounded upward where the platform allows it (upward_interval.hpp), else outward
// (interval.hpp): enclosures of the same sums either way. The caller rounds to nearest.

#include <array>
#include <cstddef>

#include "frontier/interval.hpp"

namespace vpscan {

// sums[j] = centre[j] + sum_i slope[j][i] offset[i] for j < count, summed in the order of i.
void mean_value_sums(std::size_t count, const interval* centre, const std::array<interval, 4>* const* slope,
                     const std::array<interval, 4>& offset, interval* sums);

// For each of `count` forms (centre[j], slope[j]) of s or of a lower bound of it, the lower end of
// (centre[j] + lambda vp_centre) + sum_i (slope[j][i] + lambda vp_slope[i]) offset[i].
void multiplier_form_lows(std::size_t count, const interval* centre, const std::array<interval, 4>* const* slope,
                          const interval& vp_centre, const std::array<interval, 4>& vp_slope, double lambda,
                          const std::array<interval, 4>& offset, double* lows);

}  // namespace vpscan
