#include "frontier/frontier_certificate.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "frontier/mpfr_enclosure.hpp"
#include "frontier/quarter_turn.hpp"
#include "frontier/search_tuning.hpp"
#include "frontier/worker_threads.hpp"

// The check trusts the enclosures of bound_box and slot_lower_bound (outward-rounded interval
// arithmetic, frontier_bounds.hpp) and the three symmetries of the model that map every point of the
// domain onto one with a_0 >= b_0, theta_a + theta_b <= pi/2 and beta_0 <= 1/2 (frontier_search.cpp); it trusts
// nothing the search decided. A box wholly outside that part holds no point the others do not stand
// for: its images lie in the closed part, which the covering boxes inside or across it hold.

namespace vpscan {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

const box4 domain{{interval{0.0, angle_end}, interval{0.0, angle_end}, interval{0.0, 1.0}, interval{0.0, 1.0}}};

bool inside_domain(const box4& box) {
  for (std::size_t i = 0; i < 4; ++i) {
    const interval& x = box.side[i];
    if (!(domain.side[i].lo <= x.lo && x.lo <= x.hi && x.hi <= domain.side[i].hi)) return false;
  }
  return true;
}

// Whether every point of the box has a_0 < b_0, or beta_0 > 1/2, or theta_a + theta_b > pi/2.
bool outside_symmetric_part(const box4& box) {
  if (box.side[0].hi < box.side[1].lo || box.side[2].lo > 0.5) return true;
  return (point_interval(box.side[0].lo) + point_interval(box.side[1].lo)).lo > angle_end;
}

// The bound of s that the enclosures over a box give for its points with vp in `slot`.
double bound_over(const box_bounds& b, double lambda, const interval& slot) {
  double bound = slot_lower_bound(b, slot, 0.0);
  if (lambda != 0.0 && std::isfinite(lambda)) {
    for (const double factor : multiplier_factors) bound = std::max(bound, slot_lower_bound(b, slot, factor * lambda));
  }
  return bound;
}

// Whether the enclosures over `box` prove s >= lower for its points with vp in `slot`. When they do
// not at once, the box is cut by the contractors of frontier_bounds.hpp to the part that may hold a
// point of the slot with s <= lower, and that part is halved on the side whose width weighs most in
// the enclosures, at most `splits` deep.
bool proves(const box4& box, double lambda, double lower, bool crossed, const interval& slot, int splits) {
  if (outside_symmetric_part(box)) return true;
  const box_bounds b = bound_box(box, crossed);
  if (bound_over(b, lambda, slot) >= lower) return true;
  if (splits == 0) return false;
  box4 cut = box;
  if (!contract_to_slot(cut, b, slot) || !contract_to_bound(cut, b, slot, 0.0, lower)) return true;
  if (lambda != 0.0 && std::isfinite(lambda)) {
    for (const double factor : multiplier_factors) {
      if (!contract_to_bound(cut, b, slot, factor * lambda, lower)) return true;
    }
  }
  const auto size = [](const interval& x) { return std::max(std::fabs(x.lo), std::fabs(x.hi)); };
  std::size_t side = 0;
  double weight = -1.0;
  for (std::size_t i = 0; i < 4; ++i) {
    double w = width(cut.side[i]) * (size(b.s_slope[i]) + size(b.vp_slope[i]));
    if (std::isnan(w)) w = std::numeric_limits<double>::infinity();
    if (width(cut.side[i]) > 0.0 && w > weight) weight = w, side = i;
  }
  const double mid = 0.5 * cut.side[side].lo + 0.5 * cut.side[side].hi;
  if (!(cut.side[side].lo < mid && mid < cut.side[side].hi)) return false;
  box4 low = cut, high = cut;
  low.side[side].hi = mid;
  high.side[side].lo = mid;
  return proves(low, lambda, lower, crossed, slot, splits - 1) && proves(high, lambda, lower, crossed, slot, splits - 1);
}

// The same proof by the MPFR enclosures alone: the box is halved on the side whose width times its
// slope sizes is largest, at most `splits` deep.
bool proves_by_mpfr(const box4& box, double lambda, double lower, bool crossed, const interval& slot, int splits) {
  if (outside_symmetric_part(box)) return true;
  const mpfr_slot_bound b = mpfr_slot_lower_bound(box, crossed, slot, lambda);
  if (b.lower >= lower) return true;
  if (splits == 0) return false;
  // Among sides of unbounded slope (a face where a root's gradient is unbounded), the widest.
  std::size_t side = 0;
  double weight = -1.0, widest = -1.0;
  for (std::size_t i = 0; i < 4; ++i) {
    const double wide = width(box.side[i]);
    double w = wide * b.slope_size[i];
    if (std::isnan(w)) w = std::numeric_limits<double>::infinity();
    if (!(wide > 0.0)) continue;
    if (w > weight || (std::isinf(w) && wide > widest)) weight = w, widest = wide, side = i;
  }
  const double mid = 0.5 * box.side[side].lo + 0.5 * box.side[side].hi;
  if (!(box.side[side].lo < mid && mid < box.side[side].hi)) return false;
  box4 low = box, high = box;
  low.side[side].hi = mid;
  high.side[side].lo = mid;
  return proves_by_mpfr(low, lambda, lower, crossed, slot, splits - 1) &&
         proves_by_mpfr(high, lambda, lower, crossed, slot, splits - 1);
}

// The overlap of two boxes, and whether it has interior.
bool overlaps(const box4& a, const box4& b) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (!(std::max(a.side[i].lo, b.side[i].lo) < std::min(a.side[i].hi, b.side[i].hi))) return false;
  }
  return true;
}

bool holds(const box4& outer, const box4& inner) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (!(outer.side[i].lo <= inner.side[i].lo && inner.side[i].hi <= outer.side[i].hi)) return false;
  }
  return true;
}

double overlap_volume(const box4& a, const box4& b) {
  double v = 1.0;
  for (std::size_t i = 0; i < 4; ++i) v *= std::min(a.side[i].hi, b.side[i].hi) - std::max(a.side[i].lo, b.side[i].lo);
  return v;
}

// Whether the union of the closed boxes `cover` holds the closed box `query` (of positive widths). A
// query held by one box is done; one whose interior meets none is not covered (the boxes are closed,
// so they miss an open part of it); otherwise it is cut at a face of the box that overlaps it most,
// strictly inside it, and both parts are checked against the boxes that overlap them. Every cut is at
// one of the finitely many faces, so the check ends.
bool covers(const std::vector<cover_box>& cover, const box4& whole) {
  struct task {
    box4 query;
    std::vector<std::size_t> candidates;
  };
  std::vector<task> stack;
  {
    task first{whole, {}};
    for (std::size_t j = 0; j < cover.size(); ++j) {
      if (overlaps(cover[j].box, whole)) first.candidates.push_back(j);
    }
    stack.push_back(std::move(first));
  }
  while (!stack.empty()) {
    task t = std::move(stack.back());
    stack.pop_back();
    if (t.candidates.empty()) return false;
    std::size_t pick = t.candidates.front();
    double most = -1.0;
    for (const std::size_t j : t.candidates) {
      const double v = overlap_volume(cover[j].box, t.query);
      if (v > most) most = v, pick = j;
    }
    const box4& c = cover[pick].box;
    if (holds(c, t.query)) continue;
    std::size_t side = 0;
    double cut = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      if (t.query.side[i].lo < c.side[i].lo) {
        side = i, cut = c.side[i].lo;
        break;
      }
      if (c.side[i].hi < t.query.side[i].hi) {
        side = i, cut = c.side[i].hi;
        break;
      }
    }
    for (int half = 0; half < 2; ++half) {
      task part{t.query, {}};
      (half == 0 ? part.query.side[side].hi : part.query.side[side].lo) = cut;
      for (const std::size_t j : t.candidates) {
        if (overlaps(cover[j].box, part.query)) part.candidates.push_back(j);
      }
      stack.push_back(std::move(part));
    }
  }
  return true;
}

std::string check_slot(const frontier_certificate& certificate, const certificate_slot& claim,
                       check_arithmetic arithmetic) {
  if (std::isnan(claim.lower)) return "its L is not a number";
  if (claim.cover.empty()) return "it has no boxes";
  frontier_settings settings;
  settings.slots = certificate.slots;
  settings.vp_low = certificate.vp_low;
  settings.vp_high = certificate.vp_high;
  const interval range = slot_vp_range(claim.slot, settings);
  const interval wide{next_down(range.lo - slot_widening), next_up(range.hi + slot_widening)};
  // The cheap checks first: every box inside the domain, and together covering it.
  for (std::size_t j = 0; j < claim.cover.size(); ++j) {
    if (!inside_domain(claim.cover[j].box)) return "box " + std::to_string(j + 1) + " is not inside the domain";
  }
  if (!covers(claim.cover, domain)) return "its boxes do not cover the domain";
  for (std::size_t j = 0; j < claim.cover.size(); ++j) {
    const cover_box& c = claim.cover[j];
    if (arithmetic != check_arithmetic::mpfr &&
        !proves(c.box, c.lambda, claim.lower, certificate.crossed, wide, check_splits)) {
      return "box " + std::to_string(j + 1) + ": its bound does not reach L";
    }
    if (arithmetic != check_arithmetic::project &&
        !proves_by_mpfr(c.box, c.lambda, claim.lower, certificate.crossed, wide, mpfr_check_splits)) {
      return "box " + std::to_string(j + 1) + ": its MPFR bound does not reach L";
    }
  }
  return {};
}

}  // namespace

frontier_certificate certificate_of(const frontier_settings& settings, const frontier_result& result) {
  frontier_certificate out;
  out.slots = settings.slots;
  out.vp_low = settings.vp_low;
  out.vp_high = settings.vp_high;
  out.crossed = settings.crossed;
  for (const frontier_slot& k : result.slots) out.slot_claims.push_back({k.slot, k.lower, k.cover});
  return out;
}

std::vector<slot_check> check_certificate(const frontier_certificate& certificate, check_arithmetic arithmetic,
                                          unsigned threads) {
  std::vector<slot_check> out;
  std::vector<bool> seen(certificate.slots, false);
  std::vector<std::size_t> to_check;  // indices into out, with their claims
  std::vector<const certificate_slot*> claims;
  for (const certificate_slot& claim : certificate.slot_claims) {
    if (claim.slot >= certificate.slots || seen[claim.slot]) {
      out.push_back({claim.slot, claim.slot >= certificate.slots ? "no such slot" : "claimed twice"});
      continue;
    }
    seen[claim.slot] = true;
    to_check.push_back(out.size());
    claims.push_back(&claim);
    out.push_back({claim.slot, {}});
  }
  // The slots are checked independently, a share of them per thread; a thread the system refuses
  // leaves the work to the others.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t j = next.fetch_add(1); j < claims.size(); j = next.fetch_add(1)) {
      out[to_check[j]].failure = check_slot(certificate, *claims[j], arithmetic);
    }
  };
  run_on_threads(std::min<std::size_t>(std::max(1u, threads), std::max<std::size_t>(claims.size(), 1)), work);
  for (std::size_t k = 0; k < certificate.slots; ++k) {
    if (!seen[k]) out.push_back({k, "missing"});
  }
  return out;
}

}  // namespace vpscan
