#pragma once

// The frontier's constants, each with why it has its value. The first group only steers the search
// (its speed, and which points it finds first); the second are margins its proof rests on and may
// only grow; the third fix how F of frontier_terms.hpp is evaluated.

#include <cstddef>
#include <cstdint>

#include "model/moment.hpp"

namespace vpscan {

// --- The search's steering (frontier_search.cpp) ---

// Points per coordinate of the coarse grid whose best point per slot seeds the descents: its
// 25^4 / 2 evaluations cost little against the branch and bound.
inline constexpr std::uint32_t seed_grid_points = 25;
// The seeds of the slots up to this many either side of a slot seed its descents too, for slots the
// coarse grid leaves without a point of their own.
inline constexpr std::size_t seed_neighbours = 2;
// Newton steps at most that move a point onto vp = target; a projection usually stops earlier, at
// projection_tolerance.
inline constexpr int projection_steps = 12;
// |vp - target| below which a projection stops: a few ulps of vp near 1/12 (an ulp is 1.4e-17).
inline constexpr double projection_tolerance = 1e-16;
// The first step of a descent, in the angles and weights (each of range about 1).
inline constexpr double descent_first_step = 1e-2;
// Steps of one descent at most, a bound on its cost; it usually stops earlier, at descent_smallest_step.
inline constexpr int descent_steps = 400;
// A descent stops when its step falls below this: moves that small change s by little more than rounding.
inline constexpr double descent_smallest_step = 1e-13;
// How much farther from the target a descent's trial point's vp may land than the last point's.
inline constexpr double descent_vp_slack = 1e-15;
// A descent's step grows by this after a success and shrinks by this after a failure.
inline constexpr double descent_step_growth = 2.0;
inline constexpr double descent_step_shrink = 0.25;
// Descents target the slot's edges moved inward by this share of the slot's width, and at least by
// the floor, so that the point found, its vp rounded, still falls in the slot.
inline constexpr double descent_edge_inset = 1e-9;
inline constexpr double descent_edge_inset_floor = 1e-12;
// Boxes after which the branch and bound first descends from its best open box; the count grows by
// the factor after each descent, so descents stay a vanishing share of the work.
inline constexpr std::uint64_t first_descent_boxes = 256;
inline constexpr std::uint64_t descent_boxes_growth = 4;
// Boxes between two readings of the clock under a time limit: rare against the boxes' work, and a
// limit is still kept to within the time of that many boxes.
inline constexpr std::uint64_t clock_check_boxes = 1024;
// The multiples of the slot edge's multiplier lambda whose Lagrangian bounds a box is tried with:
// lambda comes from the best point's descent, close to the slot's true multiplier. Trying 0.5 and 2
// as well dropped 0.4% more boxes for 5% more work.
inline constexpr double multiplier_factors[] = {1.0};

// Slots whose upper end lies below 1/12 by less than this split a box that the ratio bound decides
// on the side where that bound is loosest, not where the mean-value forms are (split_side in
// frontier_search.cpp). Near 1/12 the ratio bound decides nearly every box and the near-optimal
// points run along the diagonal; farther away the multiplier bound ends the search and that split
// only delays it. At 1000 slots of 0:0.0834 to 1e-9 the slots from 902 up (1/12 - hi below 8e-3)
// take 0.53 to 0.99 times the boxes so; with 3e-2, slots 700 to 880 take 1.01 to 1.08 times as many.
inline constexpr double ratio_split_reach = 8e-3;

// A box whose mean-value forms leave out a part of a side about its midpoint (excluded_parts of
// frontier_bounds.hpp) is split there, on the side whose part is the largest share of it, when that
// share is above this; otherwise at the midpoint of split_side's side. At 1000 slots of 0:0.0834 to
// 1e-9, slots 100, 500 and 900 took 0.97 times the boxes they take without this split, slot 990
// 0.99; with a share of 0 slot 990 took 1.03 times, and parts not about the midpoint (split there
// when above 0.3 or 0.5 of the side) saved less.
inline constexpr double gap_split_share = 0.1;

// A box whose special cases may move s and vp by more than this has the points of the
// equal-coefficient piece's edges offered too (frontier_search.cpp offer_band_points).
inline constexpr double equal_piece_offer = 1e-13;

// --- Margins of the proof (frontier_search.cpp, frontier_bounds.cpp) ---

// L_k is lowered by this, far above the rounding of a double evaluation of s (the accurate moment is
// within 1e-14 relative), so L_k bounds the s of every point whose double vp falls in slot k.
inline constexpr double lower_bound_margin = 1e-12;
// The slot's vp interval is widened by this on each side before boxes are tested against it, for the
// same rounding of vp.
inline constexpr double slot_widening = 1e-13;
// The zero-coefficient band test's tolerance: a little above default_eps_a, so that coefficients
// whose double evaluation rounds across the model's band edge are covered too.
inline constexpr double zero_band = 1.0001 * default_eps_a;
// How far the model's zero-coefficient cases move s and vp: at most 1.5e-20 for the limit value and
// 1e-20 for a skipped correction (frontier_bounds.cpp).
inline constexpr double small_case_shift = 1e-18;
// The edge of the equal-coefficient piece, |a - b| <= equal_band: default_eps_a and 1e-13 more. A
// double completed coefficient sqrt(1 - x^2) is within 5.6e-17 / a + 1.2e-16 of the exact one, so a
// pair whose double difference is at most default_eps_a differs by at most equal_band in exact
// arithmetic wherever a, b >= 1.2e-3; below that the piece's jump, at most |a - b| (a + b) / 2 + 2e-17
// (frontier_bounds.cpp), is below 1.3e-13, a tenth of lower_bound_margin.
inline constexpr double equal_band = default_eps_a + 1e-13;

// --- The evaluation of F (frontier_terms.cpp) ---

// Terms of the series at most; what it leaves out is bounded and added to the enclosure
// (frontier_terms.cpp).
inline constexpr std::size_t series_terms = 40;
// Largest |e| evaluated by the series; beyond it the closed form, which loses at most a factor 400
// to cancellation there.
inline constexpr double series_limit = 0.6;
// The series stops when z^N is below this share of its first term: far below a double's rounding.
inline constexpr double series_cutoff = 0x1p-64;

}  // namespace vpscan
