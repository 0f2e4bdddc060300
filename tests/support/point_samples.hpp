#pragma once

// The points the vpexplore point tests evaluate, and the record's fields in the order point prints them.

#include <string>
#include <vector>

#include "model/s_vp_tp.hpp"

namespace vpscan {

// The record's field names and values in the order vpexplore point prints them.
inline const std::vector<std::string> field_names{"s",      "vp",     "a_0",     "a_1",     "b_0", "b_1",
                                                  "beta_0", "beta_1", "gamma_0", "gamma_1", "P_0", "P_1"};

inline std::vector<double> fields_of(const s_vp_tp& r) {
  return {r.s, r.vp, r.a[0], r.a[1], r.b[0], r.b[1], r.beta[0], r.beta[1], r.gamma[0], r.gamma[1], r.P[0], r.P[1]};
}

// Points with awkward digits, exact zeros and ones, -0, a subnormal and the ill-conditioned zone.
inline const std::vector<std::vector<std::string>> points{
    {"0", "0", "0", "0", "0"},
    {"1", "1", "0", "0", "0"},
    {"0", "1", "0.5", "0.5", "0.5"},
    {"0.70710678118655", "0.70710678118655", "0.5", "0.5", "0.5"},
    {"0.4", "0.2", "0.6", "0.1", "0.8"},
    {"0.010101010101010102", "0.020202020202020204", "0.33", "1", "0.25"},
    {"-0", "4.9406564584124654e-324", "1e-10", "0.9999999999999999", "0.1"},
};

// The slot-83 winner of the default grid under the strict moment: component 1 has a_1 within 5e-5 of
// b_1 = 1, where the general formula cancels; the two modes give different P_1 there.
inline const std::vector<std::string> ill_conditioned{"0.010101010101010102", "0", "0.6666666666666666", "1", "1"};

}  // namespace vpscan
