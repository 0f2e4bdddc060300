#pragma once

// A second, independent enclosure of the model over a box, in MPFR: intervals of 80-bit numbers
// with directed rounding (down for lower ends, up for upper ends), MPFR's correctly rounded sin, cos
// and atanh, and a code path of its own that shares no arithmetic with frontier_bounds.hpp. The
// certificate's check can require every box to pass it too (frontier_certificate.hpp).

#include <array>

#include "frontier/frontier_bounds.hpp"
#include "frontier/interval.hpp"

namespace vpscan {

// Enclosures, rounded outward to doubles, over every real point of the box (as bound_box's: the
// model in exact real arithmetic with its four moment cases, s the smallest over gamma_0, and the
// equal-coefficient piece with its mirror image's b^2 / 3 and the images with both weights turned to
// 1 - beta), and the gradient sizes of the general
// formula's s and vp over the box (+infinity where not bounded).
struct mpfr_box_figures {
  interval s, vp;
  std::array<double, 4> slope_size{};  // largest |ds/dx_i| + |dvp/dx_i| over the box
};
mpfr_box_figures mpfr_enclosure(const box4& box, bool crossed);

// A lower bound of s over the box's points whose vp lies in `slot`, +infinity when none: the best of
// the enclosure of s, its mean-value form, the shared shift of the special cases against the slot's
// lower edge, and the Lagrangian bounds s + lambda (vp - edge) for lambda times 1, 1/2 and 2 (when
// lambda is not 0), each by its mean-value form.
// Also the box's slope sizes, as mpfr_enclosure's.
struct mpfr_slot_bound {
  double lower;
  std::array<double, 4> slope_size;
};
mpfr_slot_bound mpfr_slot_lower_bound(const box4& box, bool crossed, const interval& slot, double lambda);

}  // namespace vpscan
