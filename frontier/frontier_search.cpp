#include "frontier/frontier_search.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "frontier/frontier_bounds.hpp"
#include "frontier/frontier_terms.hpp"
#include "frontier/quarter_turn.hpp"
#include "frontier/search_tuning.hpp"
#include "frontier/worker_threads.hpp"
#include "model/slot_rule.hpp"

// What the search proves. For a fixed (a_0, b_0, beta_0, beta_1) vp does not depend on gamma_0, and
// the smallest s over gamma_0 in [0, 1] has a closed form (frontier/frontier_terms.hpp); so the frontier
// of slot k is the smallest of that s over the four-dimensional box with vp in I_k. Branch and bound
// splits boxes of (theta_a, theta_b, beta_0, beta_1), a_0 = sin theta_a and b_0 = sin theta_b: a box is dropped when
// its enclosure of vp misses I_k, or when its lower bound of s (over its points with vp in I_k) is above U_k, the s of
// the best point found, which lies in the slot; the bound is the best of the enclosure of s itself and, for the
// multiplier lambda of the slot's edge, s + lambda (vp - edge), enclosed by a mean-value form (so it
// tightens quadratically around the slot's minimiser, where s + lambda vp is stationary); near the
// diagonal, where s and vp - 1/12 are both of the order of e^2, the ratio bound of frontier_terms.hpp.
// A half of a split box is first bounded with its parent's gradient enclosures (bound_box_within,
// as sound), and gets its own only when it reaches the top of the heap; a box kept is cut before it
// is split to where the mean-value forms let its vp reach I_k and its bound be at most U_k
// (contract_to_slot, contract_to_bound): what is cut holds no point of the slot with s below U_k.
// Where a form's gradient enclosure on a side holds 0, it may rule out a middle part of that side
// instead (excluded_parts): such a box is split there, and the part between its halves set aside.
//
// Three symmetries of the model in exact arithmetic halve the box three times: (a_0, b_0, beta_0,
// beta_1) and (b_0, a_0, 1 - beta_0, 1 - beta_1) (with gamma_0 to 1 - gamma_0); the exchange of the two
// components, which maps a_0^2 + b_0^2 to 2 - a_0^2 - b_0^2 (and exchanges beta_0 and beta_1); and
// (a_0, b_0, 1 - beta_0, 1 - beta_1) (with gamma_0 to 1 - gamma_0: s and vp depend on the weights
// through (beta_i - 1/2)^2 and alpha^2 alone, frontier_terms.hpp). Taken in that order they give every
// point the same s and vp as a point with a_0^2 + b_0^2 <= 1 (theta_a + theta_b <= pi/2), then
// a_0 >= b_0, then beta_0 <= 1/2, each keeping what the one before gave; boxes wholly outside that
// part are dropped. The equal-coefficient piece breaks the first and the third, by its shift, which
// the box bounds take for the images too (frontier_bounds.cpp).
//
// L_k is the smallest lower bound of a box still open, or U_k when that is smaller, minus a margin of
// 1e-12 (lower_bound_margin); the slot interval is widened by 1e-13 (slot_widening). Both are far
// above the rounding of a double evaluation of s and vp (the accurate moment is within 1e-14
// relative), so L_k also bounds the s of every point whose vp, computed in doubles, falls in slot k:
// every grid point's s in particular. The search's other constants are in search_tuning.hpp.

namespace vpscan {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

using point4 = std::array<double, 4>;

struct point_values {
  double s, vp;
  point4 s_slope, vp_slope;
};

point_values values_at(const point4& x, bool crossed) {
  using dual = dual4<double>;
  const dual ta = coordinate(x[0], 0), tb = coordinate(x[1], 1);
  const frontier_values<dual> f = frontier_figures(sin_quarter(ta), cos_quarter(ta), sin_quarter(tb), cos_quarter(tb),
                                                   coordinate(x[2], 2), coordinate(x[3], 3), crossed);
  return {f.s.v, f.vp.v, f.s.d, f.vp.d};
}

// Coordinates (theta_a, theta_b, beta_0, beta_1) and their ranges.
constexpr point4 upper_end{quarter_turn, quarter_turn, 1.0, 1.0};

point4 clamp_unit(point4 x) {
  for (std::size_t i = 0; i < 4; ++i) x[i] = std::clamp(x[i], 0.0, upper_end[i]);
  return x;
}

// Moves x onto vp = target by Newton steps along the gradient of vp (within the box).
point4 project(point4 x, double target, bool crossed) {
  for (int it = 0; it < projection_steps; ++it) {
    const point_values p = values_at(x, crossed);
    const double miss = p.vp - target;
    if (std::fabs(miss) < projection_tolerance) break;
    double norm = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      const bool stuck =
          (x[i] <= 0.0 && p.vp_slope[i] * miss > 0.0) || (x[i] >= upper_end[i] && p.vp_slope[i] * miss < 0.0);
      if (!stuck) norm += p.vp_slope[i] * p.vp_slope[i];
    }
    if (!(norm > 0.0)) break;
    point4 next = x;
    for (std::size_t i = 0; i < 4; ++i) next[i] -= miss * p.vp_slope[i] / norm;
    x = clamp_unit(next);
  }
  return x;
}

// Local descent of s on the surface vp = target: projected gradient steps with a growing or
// shrinking step, each followed by a projection back onto the surface. Returns the point and the
// constraint's multiplier there, -(grad s . grad vp) / |grad vp|^2.
struct descent_result {
  point4 x;
  double lambda;
};

descent_result descend(point4 x, double target, bool crossed) {
  x = project(x, target, crossed);
  point_values p = values_at(x, crossed);
  double step = descent_first_step;
  for (int it = 0; it < descent_steps && step > descent_smallest_step; ++it) {
    double gn = 0.0, nn = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      gn += p.s_slope[i] * p.vp_slope[i];
      nn += p.vp_slope[i] * p.vp_slope[i];
    }
    const double ratio = nn > 0.0 ? gn / nn : 0.0;
    point4 direction{};
    for (std::size_t i = 0; i < 4; ++i) {
      direction[i] = -(p.s_slope[i] - ratio * p.vp_slope[i]);
      if ((x[i] <= 0.0 && direction[i] < 0.0) || (x[i] >= upper_end[i] && direction[i] > 0.0)) direction[i] = 0.0;
    }
    point4 trial = x;
    for (std::size_t i = 0; i < 4; ++i) trial[i] += step * direction[i];
    trial = project(clamp_unit(trial), target, crossed);
    const point_values q = values_at(trial, crossed);
    if (q.s < p.s && std::fabs(q.vp - target) <= std::fabs(p.vp - target) + descent_vp_slack) {
      x = trial;
      p = q;
      step *= descent_step_growth;
    } else {
      step *= descent_step_shrink;
    }
  }
  double gn = 0.0, nn = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    gn += p.s_slope[i] * p.vp_slope[i];
    nn += p.vp_slope[i] * p.vp_slope[i];
  }
  return {x, nn > 0.0 ? -gn / nn : 0.0};
}

// The best point known for one slot.
struct incumbent {
  std::optional<s_vp_tp> record;
  double s() const { return record ? record->s : infinity; }
};

// Offers the record at x to slot k: kept when its double vp falls in slot k and its s is smaller.
bool offer(incumbent& best, const point4& x, std::size_t k, const frontier_settings& settings) {
  const s_vp_tp r = frontier_record(sin_quarter(x[0]), sin_quarter(x[1]), x[2], x[3], settings.crossed);
  const auto slot = frontier_slot_of(r.vp, settings);
  if (!slot || *slot != k || !(r.s < best.s())) return false;
  best.record = r;
  return true;
}

// The largest double b_0 on the side `up` of a_0 (toward 1 or toward 0) whose component `i` has
// coefficients the model takes as equal (|a_i - b_i| <= default_eps_a in doubles), by bisection from
// b_0 = a_0, where they are.
double band_edge(double a0, std::size_t i, bool up, bool crossed) {
  const auto equal = [&](double b0) {
    if (i == 0) return std::fabs(a0 - b0) <= default_eps_a;
    const double a1 = completed_coefficient(crossed ? b0 : a0), b1 = completed_coefficient(crossed ? a0 : b0);
    return std::fabs(a1 - b1) <= default_eps_a;
  };
  double inside = a0, outside = up ? 1.0 : 0.0;
  if (equal(outside)) return outside;
  for (int step = 0; step < 80; ++step) {
    const double mid = 0.5 * inside + 0.5 * outside;
    if (mid == inside || mid == outside) break;
    (equal(mid) ? inside : outside) = mid;
  }
  return inside;
}

// Per slot, the seeds of the local descent: the best points of a coarse grid of the four coordinates.
std::vector<std::optional<point4>> seed_points(const frontier_settings& settings) {
  constexpr std::uint32_t n = seed_grid_points;
  // The grid's values i / (n - 1), exactly 0 and 1 at the ends.
  const auto grid_value = [](std::uint32_t i, std::uint32_t count) {
    return static_cast<double>(i) / static_cast<double>(count - 1);
  };
  std::vector<double> best(settings.slots, infinity);
  std::vector<std::optional<point4>> seeds(settings.slots);
  for (std::uint32_t i0 = 0; i0 < n; ++i0) {
    for (std::uint32_t i1 = 0; i1 <= i0; ++i1) {
      for (std::uint32_t i2 = 0; i2 < n; ++i2) {
        for (std::uint32_t i3 = 0; i3 < n; ++i3) {
          const point4 x{std::asin(grid_value(i0, n)), std::asin(grid_value(i1, n)), grid_value(i2, n),
                         grid_value(i3, n)};
          const frontier_values<double> f = frontier_figures(sin_quarter(x[0]), cos_quarter(x[0]), sin_quarter(x[1]),
                                                             cos_quarter(x[1]), x[2], x[3], settings.crossed);
          const auto slot = frontier_slot_of(f.vp, settings);
          if (slot && f.s < best[*slot]) {
            best[*slot] = f.s;
            seeds[*slot] = x;
          }
        }
      }
    }
  }
  return seeds;
}

struct open_box {
  double bound;
  box4 box;
  std::size_t split;                 // the side to split next (for a box with its own bounds)
  box_bounds bounds;                 // its own bounds, or the screen's until it first reaches the top
  frontier_values<interval> centre;  // the figures at its centre
  double lambda;                     // the slot's multiplier when the box was first bounded
  bool own;                          // whether `bounds` are the box's own (bound_box)
  // Per side, an open part that the cuts found to hold no point of the slot below U_k (empty,
  // lo > hi, where there is none, and for a box without its own bounds).
  std::array<interval, 4> left_out{no_part, no_part, no_part, no_part};
  static constexpr interval no_part{1.0, 0.0};
};

// The open boxes of one slot, smallest bound first. The heap orders small (bound, place) pairs and
// the boxes stay where they were stored, so a push or pop moves no box; the pairs are compared by
// bound alone, in the order a heap of the boxes themselves would compare them, so the boxes come
// out in the same order.
class open_boxes {
 public:
  bool empty() const { return order_.empty(); }
  const open_box& top() const { return store_[order_.front().place]; }

  void push(const open_box& box) {
    std::uint32_t place = 0;
    if (free_.empty()) {
      place = static_cast<std::uint32_t>(store_.size());
      store_.push_back(box);
    } else {
      place = free_.back();
      free_.pop_back();
      store_[place] = box;
    }
    order_.push_back({box.bound, place});
    std::push_heap(order_.begin(), order_.end(), later);
  }

  // Takes the box of the smallest bound out.
  open_box pop() {
    std::pop_heap(order_.begin(), order_.end(), later);
    const std::uint32_t place = order_.back().place;
    order_.pop_back();
    free_.push_back(place);
    return store_[place];
  }

  // Calls f on every open box, in the heap's order.
  template <class F>
  void for_each(const F& f) const {
    for (const entry& e : order_) f(store_[e.place]);
  }

 private:
  struct entry {
    double bound;
    std::uint32_t place;
  };
  static bool later(const entry& a, const entry& b) { return a.bound > b.bound; }
  std::vector<entry> order_;
  std::vector<open_box> store_;
  std::vector<std::uint32_t> free_;
};

bool outside_fundamental_part(const box4& box) {
  if (box.side[0].hi < box.side[1].lo) return true;  // a_0 < b_0 throughout
  if (box.side[2].lo > 0.5) return true;             // beta_0 > 1/2 throughout
  const interval corner = point_interval(box.side[0].lo) + point_interval(box.side[1].lo);
  return corner.lo > angle_end;  // theta_a + theta_b > pi/2, so a_0^2 + b_0^2 > 1, throughout
}

// The side to split: the one that contributes most to the looseness of the mean-value forms. The
// form of s + lambda vp exceeds the range of s + lambda vp over the box by at most
// sum_i width(G_i) w_i / 2 (G_i its gradient enclosure, w_i the side's width; the multiplier bound
// takes the better of the forms of s and of s_bar, so per side the narrower G_i), and that of vp, which
// decides whether the box may reach the slot, by sum_i width(V_i) w_i / 2, counted at its effect
// lambda vp on the bound and twice, as the slot's two ends cut. Before the slot has a multiplier,
// the width times the size of the gradients of s and vp. Where a gradient enclosure is unbounded
// (a square root's slope at a weight of 0 or 1) the forms give nothing and the box's bounds are
// the natural enclosures, which tighten as the whole box shrinks: then the widest side. A box that
// the ratio bound decides (`by_ratio`) is split instead where that bound is loosest: its r_i.lo
// falls short of r_i by up to sum_j |R_ij| w_j (R_i r_i's gradient enclosure), weighed by the
// share y_i.hi it multiplies; where some R_ij is unbounded, as the other bounds ask.
std::size_t split_side(const box4& box, const box_bounds& b, double lambda, bool by_ratio) {
  const auto size = [](const interval& x) { return std::max(std::fabs(x.lo), std::fabs(x.hi)); };
  std::size_t pick = 0, widest = 0;
  double score = -1.0;
  bool unbounded = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const double w = width(box.side[i]);
    if (w > width(box.side[widest])) widest = i;
    if (!(w > 0.0)) continue;
    double slope = 0.0;
    if (by_ratio) {
      for (std::size_t j = 0; j < 2; ++j) slope += size(b.ratio_slope[j][i]) * std::max(0.0, b.share[j].hi);
    } else if (lambda != 0.0) {
      const double own = width(b.s_slope[i] + lambda * b.vp_slope[i]);
      const double lower = width(b.s_bar_slope[i] + lambda * b.vp_slope[i]);
      slope = std::min(own, lower) + 2.0 * std::fabs(lambda) * width(b.vp_slope[i]);
    } else {
      slope = size(b.s_slope[i]) + size(b.vp_slope[i]);
    }
    const double value = w * slope;
    if (!(value < infinity)) unbounded = true;
    if (value > score || (value == score && w > width(box.side[pick]))) {
      score = value;
      pick = i;
    }
  }
  if (unbounded && by_ratio) return split_side(box, b, lambda, false);
  return unbounded ? widest : pick;
}

// The time limit of one search: every search thread reads the clock through it.
class time_budget {
 public:
  explicit time_budget(const frontier_settings& settings)
      : limit_(settings.time_limit), clock_(settings.elapsed_seconds) {
    if (!clock_) {
      const auto start = std::chrono::steady_clock::now();
      clock_ = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
  }
  // Whether the limit is set and the clock has passed it.
  bool spent() const { return limit_ > 0.0 && clock_() > limit_; }

 private:
  double limit_;
  std::function<double()> clock_;
};

class slot_search {
 public:
  slot_search(const frontier_settings& settings, std::size_t k, const time_budget& budget)
      : settings_(settings), k_(k), budget_(budget) {
    slot_ = slot_vp_range(k, settings);
    wide_ = {next_down(slot_.lo - slot_widening), next_up(slot_.hi + slot_widening)};
    near_twelfth_ = slot_.hi < 1.0 / 12.0 && 1.0 / 12.0 - slot_.hi < ratio_split_reach;
  }

  frontier_slot run(const std::vector<std::optional<point4>>& seeds) {
    frontier_slot out;
    out.slot = k_;
    out.vp_range = slot_;
    // A slot begun after the time limit bounds the whole box once and stops: its L is sound, its
    // status open.
    timed_out_ = budget_.spent();
    stopped_ = stop_requested();
    if (stopped_) return out;
    if (!timed_out_) improve_from_seeds(seeds);
    open_boxes heap;
    consider({{interval{0.0, angle_end}, interval{0.0, angle_end}, interval{0.0, 1.0}, interval{0.0, 1.0}}}, heap);
    std::uint64_t next_descent = first_descent_boxes;
    std::uint64_t next_clock_check = boxes_ + clock_check_boxes;
    bool stopped = timed_out_;
    while (!stopped && !heap.empty()) {
      if (best_.s() - certified_lower(heap.top().bound) <= settings_.tolerance) break;
      if (boxes_ >= next_clock_check) {
        next_clock_check = boxes_ + clock_check_boxes;
        timed_out_ = budget_.spent();
        stopped_ = stop_requested();
      }
      if (stopped_) return out;
      if (timed_out_ || boxes_ >= settings_.max_boxes) {
        stopped = true;
        break;
      }
      const open_box top = heap.pop();
      if (top.bound > best_.s()) {
        set_aside(top.box, top.lambda);
        continue;
      }
      if (!top.own) {  // a screened box at the top: its own bounds before it is split
        keep(top.box, bound_box(top.box, settings_.crossed, top.centre), top.centre, top.lambda, heap);
        continue;
      }
      if (boxes_ >= next_descent) {  // a local descent from the most promising box
        next_descent *= descent_boxes_growth;
        descend_into(centre_of(top.box));
      }
      // Where the forms leave out a part of a side about its midpoint, the side whose part is the
      // largest share of it (at least gap_split_share) is split there: both pieces are kept and the
      // part between them set aside. Otherwise split_side's side, at its midpoint.
      std::size_t side = top.split;
      double share = gap_split_share;
      bool by_gap = false;
      for (std::size_t i = 0; i < 4; ++i) {
        const interval& whole = top.box.side[i];
        const interval& part = top.left_out[i];
        const double m = 0.5 * whole.lo + 0.5 * whole.hi;
        if (!(whole.lo < part.lo && part.lo < m && m < part.hi && part.hi < whole.hi)) continue;
        const double fraction = width(part) / width(whole);
        if (fraction > share) share = fraction, side = i, by_gap = true;
      }
      const double mid = 0.5 * top.box.side[side].lo + 0.5 * top.box.side[side].hi;
      box4 low = top.box, high = top.box;
      low.side[side].hi = mid;
      high.side[side].lo = mid;
      if (by_gap) {
        low.side[side].hi = top.left_out[side].lo;
        high.side[side].lo = top.left_out[side].hi;
        box4 middle = top.box;
        middle.side[side] = top.left_out[side];
        set_aside(middle, top.lambda);
      }
      consider(low, heap, &top.bounds);
      consider(high, heap, &top.bounds);
    }
    // Screened boxes whose screen's bound is below every own bound get their own bounds, so that L
    // is the smallest own bound of the open boxes, as without the screen. Not when a budget stopped
    // the search: the screen's bounds are as sound.
    while (!stopped && !heap.empty() && !heap.top().own) {
      const open_box top = heap.pop();
      if (top.bound <= best_.s()) {
        keep(top.box, bound_box(top.box, settings_.crossed, top.centre), top.centre, top.lambda, heap);
      } else {
        set_aside(top.box, top.lambda);
      }
    }
    heap.for_each([this](const open_box& left) { set_aside(left.box, left.lambda); });
    out.cover = std::move(cover_);
    out.timed_out = timed_out_;
    out.boxes = boxes_;
    out.point = best_.record;
    const double open_bound = heap.empty() ? infinity : heap.top().bound;
    if (!best_.record && heap.empty()) {
      out.status = slot_status::empty;
      out.lower = infinity;
      timed_out_ = false;  // proven empty: done, whatever the clock says
      out.timed_out = false;
      return out;
    }
    out.lower = certified_lower(open_bound);
    out.status = !stopped && best_.record ? slot_status::certified : slot_status::open;
    if (best_.record && out.gap() > settings_.tolerance) out.status = slot_status::open;
    return out;
  }

  // Whether the time limit stopped this slot before it was done.
  bool timed_out() const { return timed_out_; }
  // Whether frontier_settings::stop ended this slot before its result: run()'s value is then void.
  bool stopped() const { return stopped_; }

 private:
  bool stop_requested() const { return settings_.stop != nullptr && settings_.stop->load(std::memory_order_relaxed); }

  // L_k if the search stopped with `open_bound` the smallest bound of a box still open.
  double certified_lower(double open_bound) const {
    return next_down(std::min(open_bound, best_.s()) - lower_bound_margin);
  }

  void improve_from_seeds(const std::vector<std::optional<point4>>& seeds) {
    const std::size_t m = seeds.size();
    for (std::size_t d = 0; d <= seed_neighbours; ++d) {
      for (const std::size_t j : {k_ - d, k_ + d}) {
        if (j >= m || !seeds[j]) continue;
        descend_into(*seeds[j]);
        if (d == 0) break;
      }
    }
  }

  // Descends to both edges of the slot from x and offers what it finds.
  void descend_into(const point4& x) {
    const double inner = std::max(descent_edge_inset_floor, descent_edge_inset * width(slot_));
    for (const double target : {slot_.hi - inner, slot_.lo + inner}) {
      if (!std::isfinite(target)) continue;
      const descent_result d = descend(x, target, settings_.crossed);
      if (offer(best_, d.x, k_, settings_)) lambda_ = d.lambda;
    }
  }

  // The slot's lower bound of s over a box: the best of the plain bound and the multiplier bounds.
  double lower_bound_of(const box_bounds& b, double lambda) const {
    constexpr std::size_t count = std::size(multiplier_factors);
    std::array<double, count> lambdas{};
    for (std::size_t j = 0; j < count; ++j) lambdas[j] = multiplier_factors[j] * lambda;
    return slot_lower_bound(b, wide_, lambdas.data(), lambda != 0.0 ? count : 0);
  }

  // Whether the box's bound `bound` is the ratio bound's, above the enclosure of s, in a slot close
  // enough to 1/12 for its boxes to be split by that bound (ratio_split_reach).
  bool decided_by_ratio(const box_bounds& b, double bound) const {
    if (!near_twelfth_) return false;
    const double ratio = ratio_lower_bound(b, wide_);
    return ratio > b.s.lo && ratio >= bound;
  }

  // Whether a box whose centre's figures are so enclosed has its centre offered.
  bool offers_centre(const box_bounds& b) const {
    return b.vp_centre.hi >= slot_.lo && b.vp_centre.lo <= slot_.hi && b.s_centre.lo < best_.s();
  }

  // Bounds a box (a half of `parent`, if given) and keeps it if it may hold a point of the slot
  // below U_k, offering its centre on the way.
  void consider(const box4& box, open_boxes& heap, const box_bounds* parent = nullptr) {
    ++boxes_;
    if (settings_.progress != nullptr && boxes_ % frontier_progress::progress_boxes == 0) {
      settings_.progress->boxes.fetch_add(frontier_progress::progress_boxes, std::memory_order_relaxed);
    }
    if (outside_fundamental_part(box)) {
      set_aside(box, lambda_);
      return;
    }
    const frontier_values<interval> centre = centre_figures(box, settings_.crossed);
    if (parent != nullptr && settings_.screen_and_cut) {
      // The screen's bounds are sound for the box, so a box it drops holds no point of the slot
      // below U_k; one it keeps waits with them until it reaches the top of the heap, where it gets
      // its own before it may be split. The screen and the box's own bounds share the centre's
      // figures, so the offer of the centre is decided here as without the screen.
      const box_bounds screen = bound_box_within(box, settings_.crossed, centre, *parent);
      const double first = lower_bound_of(screen, lambda_);
      if (first == infinity) {
        set_aside(box, lambda_);
        return;
      }
      if (!offers_centre(screen)) {
        if (first > best_.s()) {
          set_aside(box, lambda_);
          return;
        }
        heap.push({first, box, 0, screen, centre, lambda_, false});
        return;
      }
    }
    const box_bounds b = bound_box(box, settings_.crossed, centre);
    const double bound = lower_bound_of(b, lambda_);
    if (bound == infinity) {
      set_aside(box, lambda_);
      return;
    }
    if (offers_centre(b)) offer(best_, centre_of(box), k_, settings_);
    keep(box, b, centre, lambda_, heap, bound);
  }

  // The model's equal-coefficient piece reaches its extremes on its edges, on either side of the
  // diagonal, and its shift is linear in the weights: the points of each component's edges at the
  // a_0 and weights of the box's centre and of its lowest and highest corners, and their images
  // (b_0, a_0, 1 - beta_0, 1 - beta_1), where the piece takes b^2 / 3, (a_0, b_0, 1 - beta_0,
  // 1 - beta_1) and (b_0, a_0, beta_0, beta_1), where its shift's h turns to -h.
  void offer_band_points(const box4& box) {
    point4 low{}, high{};
    for (std::size_t i = 0; i < 4; ++i) low[i] = box.side[i].lo, high[i] = std::min(box.side[i].hi, upper_end[i]);
    for (const point4& c : {centre_of(box), low, high}) {
      const double a0 = sin_quarter(c[0]);
      for (std::size_t i = 0; i < 2; ++i) {
        for (const bool up : {false, true}) {
          const double b0 = band_edge(a0, i, up, settings_.crossed);
          offer_record(frontier_record(a0, b0, c[2], c[3], settings_.crossed));
          offer_record(frontier_record(b0, a0, 1.0 - c[2], 1.0 - c[3], settings_.crossed));
          offer_record(frontier_record(a0, b0, 1.0 - c[2], 1.0 - c[3], settings_.crossed));
          offer_record(frontier_record(b0, a0, c[2], c[3], settings_.crossed));
        }
      }
    }
  }

  void offer_record(const s_vp_tp& r) {
    const auto slot = frontier_slot_of(r.vp, settings_);
    if (slot && *slot == k_ && r.s < best_.s()) best_.record = r;
  }

  // Keeps a box with its own bounds if it may hold a point of the slot below U_k. Bounded with the
  // multiplier of its first bounding, a screened box gets the bound and side it would have had
  // unscreened. `bound` is lower_bound_of(b, lambda) when the caller has it already.
  void keep(const box4& box, const box_bounds& b, const frontier_values<interval>& centre, double lambda,
            open_boxes& heap, std::optional<double> known_bound = std::nullopt) {
    if (b.band > equal_piece_offer) offer_band_points(box);
    const double bound = known_bound ? *known_bound : lower_bound_of(b, lambda);
    if (bound > best_.s()) {
      set_aside(box, lambda);
      return;
    }
    // The box is cut to where its vp may reach the slot before it is split; its bounds, those of
    // the box before the cut, hold over what is left.
    box4 cut = box;
    std::array<interval, 4> left_out{open_box::no_part, open_box::no_part, open_box::no_part, open_box::no_part};
    bool kept = !settings_.screen_and_cut || (contract_to_slot(cut, b, wide_, &left_out) &&
                                              contract_to_bound(cut, b, wide_, 0.0, best_.s(), &left_out));
    if (kept && settings_.screen_and_cut && lambda != 0.0) {
      for (const double factor : multiplier_factors) {
        if (!contract_to_bound(cut, b, wide_, factor * lambda, best_.s(), &left_out)) {
          kept = false;
          break;
        }
      }
    }
    if (!kept) {
      set_aside(box, lambda);
      return;
    }
    set_aside_cut(box, cut, lambda);
    // A part found before a later cut of its side stands for what it leaves out of the cut side.
    for (std::size_t i = 0; i < 4; ++i) {
      const interval part = intersect(left_out[i], cut.side[i]);
      left_out[i] = part.lo < part.hi ? part : open_box::no_part;
    }
    heap.push({bound, cut, split_side(cut, b, lambda, decided_by_ratio(b, bound)), b, centre, lambda, true, left_out});
  }

  // Records a box the search sets aside, when the settings ask for the slot's cover.
  void set_aside(const box4& box, double lambda) {
    if (settings_.record_cover) cover_.push_back({box, lambda});
  }

  // Records box minus its part `cut` as at most eight slabs, side by side: each slab is closed, so
  // it shares its face with what is left, and together with `cut` they make up `box`.
  void set_aside_cut(const box4& box, const box4& cut, double lambda) {
    if (!settings_.record_cover) return;
    box4 rest = box;
    for (std::size_t i = 0; i < 4; ++i) {
      if (rest.side[i].lo < cut.side[i].lo) {
        box4 slab = rest;
        slab.side[i].hi = cut.side[i].lo;
        cover_.push_back({slab, lambda});
      }
      if (cut.side[i].hi < rest.side[i].hi) {
        box4 slab = rest;
        slab.side[i].lo = cut.side[i].hi;
        cover_.push_back({slab, lambda});
      }
      rest.side[i] = cut.side[i];
    }
  }

  const frontier_settings& settings_;
  std::vector<cover_box> cover_;
  std::size_t k_;
  const time_budget& budget_;
  bool timed_out_ = false, stopped_ = false;
  interval slot_{}, wide_{};
  bool near_twelfth_ = false;  // whether boxes the ratio bound decides are split by it
  incumbent best_;
  double lambda_ = 0.0;
  std::uint64_t boxes_ = 0;
};

}  // namespace

double frontier_slot::upper() const { return point ? point->s : infinity; }

double frontier_slot::gap() const {
  if (status == slot_status::empty) return 0.0;
  return point ? point->s - lower : infinity;
}

std::optional<std::size_t> frontier_slot_of(double vp, const frontier_settings& settings) {
  return slot_index(vp, slot_window_of(settings.slots, settings.vp_low, settings.vp_high));
}

interval slot_vp_range(std::size_t k, const frontier_settings& settings) {
  if (settings.slots == 1) return entire_interval();
  const interval w = (point_interval(settings.vp_high) - point_interval(settings.vp_low)) /
                     point_interval(static_cast<double>(settings.slots - 1));
  const double kk = static_cast<double>(k);
  const interval low = point_interval(settings.vp_low) + (k == 0 ? point_interval(-1.5) : point_interval(kk - 0.5)) * w;
  const interval high = point_interval(settings.vp_low) + point_interval(kk + 0.5) * w;
  return {low.lo, high.hi};
}

s_vp_tp frontier_record(double a_0, double b_0, double beta_0, double beta_1, bool crossed) {
  // T_0 + T_1 = K + alpha cos t + beta' sin t with gamma_0 = (1 + cos t) / 2 is largest at
  // cos t = alpha / R (frontier/frontier_terms.hpp).
  const double x = a_0 * a_0, y = b_0 * b_0;
  const double m0 = 0.5 * (x + y), m1 = 1.0 - m0;
  const double alpha = crossed ? m0 * (beta_0 - 0.5) - m1 * (beta_1 - 0.5) : m0 * (beta_0 - 0.5) + m1 * (beta_1 - 0.5);
  const double beta_sin = a_0 * b_0 * std::sqrt(beta_0 * (1.0 - beta_0)) +
                          std::sqrt((1.0 - x) * (1.0 - y)) * std::sqrt(beta_1 * (1.0 - beta_1));
  const double r = std::sqrt(alpha * alpha + beta_sin * beta_sin);
  const double gamma_0 = r > 0.0 ? std::clamp(0.5 * (1.0 + alpha / r), 0.0, 1.0) : 0.5;
  return s_vp_tp(a_0, b_0, beta_0, beta_1, gamma_0, crossed, moment_mode::accurate);
}

frontier_result search_frontier(const frontier_settings& settings) {
  const time_budget budget(settings);
  const std::vector<std::optional<point4>> seeds = seed_points(settings);
  frontier_result result;
  result.slots.resize(settings.slots);
  std::atomic<std::size_t> next{0};  // the next of this search's own slots, counted from 0
  const std::size_t stride = std::max<std::size_t>(1, settings.slot_stride);
  const std::size_t own =
      settings.slot_offset < settings.slots ? (settings.slots - settings.slot_offset + stride - 1) / stride : 0;
  std::atomic<bool> timed_out{false}, stopped{false};
  const auto take = [&]() -> std::optional<std::size_t> {
    if (settings.stop != nullptr && settings.stop->load()) {
      stopped = true;
      return std::nullopt;
    }
    if (settings.next_slot) return settings.next_slot();
    const std::size_t j = next.fetch_add(1);
    if (j >= own) return std::nullopt;
    return settings.slot_offset + (own - 1 - j) * stride;  // from the top down: see the header
  };
  const auto work = [&] {
    for (std::optional<std::size_t> k = take(); k && *k < settings.slots; k = take()) {
      slot_search search(settings, *k, budget);
      frontier_slot slot = search.run(seeds);
      if (search.stopped()) {
        stopped = true;
        continue;
      }
      result.slots[*k] = std::move(slot);
      if (search.timed_out()) timed_out = true;
      if (settings.slot_done) settings.slot_done(result.slots[*k]);
      if (settings.progress != nullptr) {
        settings.progress->boxes.fetch_add(result.slots[*k].boxes % frontier_progress::progress_boxes,
                                           std::memory_order_relaxed);
        settings.progress->slots_done.fetch_add(1, std::memory_order_relaxed);
      }
    }
  };
  const std::size_t slots_at_most = settings.next_slot ? settings.slots : own;
  const unsigned count = std::max(
      1u, static_cast<unsigned>(std::min<std::size_t>(settings.threads, std::max<std::size_t>(slots_at_most, 1))));
  // Each slot's search is the same whichever thread runs it, so fewer threads change no result.
  run_on_threads(count, work);
  for (const frontier_slot& slot : result.slots) result.boxes += slot.boxes;
  result.timed_out = timed_out;
  result.stopped = stopped;
  return result;
}

}  // namespace vpscan
