#pragma once

// Records whose fields a test then sets by hand, for layouts, formatting and table rules.

#include <memory>

#include "model/s_vp_tp.hpp"

namespace vpscan {

// The record of the all-zero point, direct pairing: every field is then free to set.
inline s_vp_tp blank_record() { return s_vp_tp(0, 0, 0, 0, 0, false); }

// A blank record on the heap with the given s, as a slot table takes it.
inline std::unique_ptr<s_vp_tp> record_with_s(double s) {
  auto r = std::make_unique<s_vp_tp>(blank_record());
  r->s = s;
  return r;
}

}  // namespace vpscan
