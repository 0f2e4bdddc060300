#pragma once

// Values and records written out in full for failure messages.

#include <cstdio>
#include <string>

#include "model/s_vp_tp.hpp"

namespace vpscan {

// x as "%.17g (%a)": the decimal that reads back to it, then its exact binary form.
inline std::string show(double x) {
  char text[80];
  std::snprintf(text, sizeof text, "%.17g (%a)", x, x);
  return text;
}

// A record's five inputs (as %.17g) and its s and vp (as %a), or "empty" for none.
inline std::string show(const s_vp_tp* r) {
  if (r == nullptr) return "empty";
  char text[256];
  std::snprintf(text, sizeof text, "(a_0=%.17g b_0=%.17g beta_0=%.17g beta_1=%.17g gamma_0=%.17g) s=%a vp=%a", r->a[0],
                r->b[0], r->beta[0], r->beta[1], r->gamma[0], r->s, r->vp);
  return text;
}

}  // namespace vpscan
