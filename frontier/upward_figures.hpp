#pragma once

// The figures of frontier_terms.hpp (frontier_figures) over a box's duals, or at a point, with
// every operation of the figures rounded upward (upward_interval.hpp) where the platform allows it:
// the same enclosures as frontier_figures over interval, for less work. F and F' are enclosed
// rounding to nearest. Elsewhere it is frontier_figures over interval itself.

#include <array>

#include "frontier/frontier_terms.hpp"
#include "frontier/interval.hpp"
#include "frontier/upward_rounding.hpp"

#if defined(VPSCAN_UPWARD_ROUNDING)
#include "frontier/upward_interval.hpp"
#endif

namespace vpscan {

// Enclosures of the figures from (sin theta_a, cos theta_a, sin theta_b, cos theta_b, beta_0,
// beta_1) as enclosing duals, in frontier_figures' order; the caller rounds to nearest.
frontier_values<dual4<interval>> upward_figures(const std::array<dual4<interval>, 6>& in, bool crossed);

// The same at a point, or over a box without gradients, from enclosing intervals.
frontier_values<interval> upward_figures(const std::array<interval, 6>& in, bool crossed);

#if defined(VPSCAN_UPWARD_ROUNDING)
// Inside an upward_rounding scope only: F of an upward interval, and of its dual (value F(e),
// gradient F'(e) e'), enclosed rounding to nearest, so with the bits of series_f over interval there.
up_interval series_f(const up_interval& e);
dual4<up_interval> series_f(const dual4<up_interval>& e);
#endif

}  // namespace vpscan
