#pragma once

// Enclosures of s (at the best gamma) and vp over a box of (theta_a, theta_b, beta_0, beta_1), for the
// model in exact real arithmetic with its four moment cases.

#include <array>
#include <cstddef>

#include "frontier/frontier_terms.hpp"
#include "frontier/interval.hpp"
#include "frontier/quarter_turn.hpp"

namespace vpscan {

// A box of (theta_a, theta_b, beta_0, beta_1) with a_0 = sin theta_a, b_0 = sin theta_b: the angles
// within [0, pi/2] (a side may end at the double just above pi/2, which stands for pi/2), the
// weights within [0, 1].
struct box4 {
  std::array<interval, 4> side;
};

// What the search needs of one box: enclosures of s and vp over it, and the pieces of their
// mean-value forms, f(x) in f(centre) + sum_i slope_i (x_i - centre_i).
struct box_bounds {
  interval s;   // smallest s over gamma, for every point of the box
  interval vp;  // vp, for every point of the box
  interval s_centre, vp_centre;
  std::array<interval, 4> s_slope, vp_slope;  // gradient enclosures over the box
  // The lower form s_bar <= s of frontier_terms.hpp: at the centre, and its gradient enclosures over
  // the box, for a second mean-value form, often tighter than that of s (unset, it gives nothing).
  interval s_bar_centre = entire_interval();
  std::array<interval, 4> s_bar_slope{entire_interval(), entire_interval(), entire_interval(), entire_interval()};
  std::array<interval, 4> offset;             // side_i - centre_i
  std::array<double, 4> centre{};             // the point the mean-value forms are taken about
  std::array<interval, 2> ratio, share;       // per component, r_i and y_i over the box (frontier_terms.hpp)
  std::array<std::array<interval, 4>, 2> ratio_slope{};  // per component, the gradient enclosure of r_i over the box
  // How the model's special moment cases may move s and vp inside the box: by the same amount,
  // within band_shift (already added to s and vp); band is its largest size. s_general and
  // vp_general enclose the general formula's s and vp, before the shift.
  interval band_shift{0.0, 0.0};
  double band = 0.0;
  interval s_general = entire_interval(), vp_general = entire_interval();
};

// The centre of a box: the midpoint of each side, as doubles.
std::array<double, 4> centre_of(const box4& box);

// Bounds of s and vp over the box (see frontier_bounds.cpp for the model's special cases).
box_bounds bound_box(const box4& box, bool crossed);

// The figures at centre_of(box), enclosed: the part of bound_box that a box's own gradients do not need.
frontier_values<interval> centre_figures(const box4& box, bool crossed);

// bound_box(box, crossed), given centre_figures(box, crossed).
box_bounds bound_box(const box4& box, bool crossed, const frontier_values<interval>& centre);

// Bounds of s and vp over `box` from its centre's figures (centre_figures(box, crossed)) and the
// bounds of a box that contains it, whose gradient enclosures and enclosures of s, vp, r_i and y_i
// hold over it too: looser than bound_box, as sound, and several times cheaper.
box_bounds bound_box_within(const box4& box, bool crossed, const frontier_values<interval>& centre,
                            const box_bounds& outer);

// The part of `box` that may hold points whose vp lies in `slot`, cut side by side from the
// mean-value form of vp in `bounds` (which must be bound_box or bound_box_within of `box`, or of a
// box it was cut from);
// false when no point of the box can have its vp there. Every point of the box with vp in the slot
// stays in it. Where a side's gradient enclosure holds 0, the form may leave the side's two ends and
// rule out a part between them: with `left_out` given, that open part is joined into
// (*left_out)[i] (start each empty, lo > hi; every part holds the centre of `bounds`, so the union is
// one interval), and no point of the slot lies in it.
bool contract_to_slot(box4& box, const box_bounds& bounds, const interval& slot,
                      std::array<interval, 4>* left_out = nullptr);

// Cuts `box` to the part where the bound of slot_lower_bound(bounds, slot, lambda), taken point by
// point through the mean-value form of s + lambda vp, may be at most `limit`: every point of the box
// whose vp lies in the slot and whose s is at most `limit` stays in it. False when none can be.
// `left_out` as for contract_to_slot: no point of the slot with s at most `limit` lies in its parts.
bool contract_to_bound(box4& box, const box_bounds& bounds, const interval& slot, double lambda, double limit,
                       std::array<interval, 4>* left_out = nullptr);

// A lower bound of s over the points of the box whose vp lies in `slot`; +infinity when no point of
// the box has vp there. lambda is a multiplier of the constraint (the bound holds for any value).
double slot_lower_bound(const box_bounds& bounds, const interval& slot, double lambda);

// The ratio bound of slot_lower_bound alone (the part that holds near the diagonal, where vp is
// below 1/12): a lower bound of s over the points of the box whose vp lies in `slot`, -infinity
// where it does not apply, +infinity when it shows that no point of the box has vp there.
double ratio_lower_bound(const box_bounds& bounds, const interval& slot);

// The largest of slot_lower_bound(bounds, slot, l) over l = 0 and the `count` multipliers at
// `lambdas`, with the parts that do not depend on l computed once.
double slot_lower_bound(const box_bounds& bounds, const interval& slot, const double* lambdas, std::size_t count);

}  // namespace vpscan
