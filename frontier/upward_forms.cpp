/*
 * Evaluates several linear forms over one box in a single call. Each public function packs its
 * arguments into a request of borrowed pointers and hands it to a worker, which converts the
 * shared offsets once and then accumulates form by form in `scalar`. The caller's arrays must hold
 * `count` entries; a count of zero writes nothing.
 */
#include "frontier/upward_forms.hpp"

#include "frontier/upward_rounding.hpp"

#if defined(VPSCAN_UPWARD_ROUNDING)
#include "frontier/upward_interval.hpp"
#endif

// Built with -frounding-math. As in upward_figures.cpp, the sums are taken in functions of their
// own, never inlined, called inside an upward_rounding scope; outside it only the exact conversions
// between the two interval forms are done.

namespace vpscan {

namespace {

#if defined(VPSCAN_UPWARD_ROUNDING)
using scalar = up_interval;
#else
using scalar = interval;
// Identity conversions, so that the workers below compile unchanged when `scalar` is interval
// itself.
interval to_upward(const interval& a) { return a; }
interval from_upward(const interval& a) { return a; }
#endif

struct sum_request {
  std::size_t count;
  const interval* centre;
  const std::array<interval, 4>* const* slope;
  const std::array<interval, 4>* offset;
  interval* sums;
};

[[gnu::noinline]] void sums_of(const sum_request* r) {
  scalar offset[4];
  for (std::size_t i = 0; i < 4; ++i) offset[i] = to_upward((*r->offset)[i]);
  for (std::size_t j = 0; j < r->count; ++j) {
    scalar v = to_upward(r->centre[j]);
    // With centre [1, 2], slope [-1, 3] and offset [-0.5, 0.5] the product is [-1.5, 1.5] and the
    // sum [-0.5, 3.5].
    for (std::size_t i = 0; i < 4; ++i) v = v + to_upward((*r->slope[j])[i]) * offset[i];
    r->sums[j] = from_upward(v);
  }
}

struct multiplier_request {
  std::size_t count;
  const interval* centre;
  const std::array<interval, 4>* const* slope;
  const interval* vp_centre;
  const std::array<interval, 4>* vp_slope;
  double lambda;
  const std::array<interval, 4>* offset;
  double* lows;
};

[[gnu::noinline]] void multiplier_lows_of(const multiplier_request* r) {
  scalar offset[4], vp_slope[4];
  for (std::size_t i = 0; i < 4; ++i) {
    offset[i] = to_upward((*r->offset)[i]);
    // Scaled once here, since the vp terms are the same for every form j.
    vp_slope[i] = r->lambda * to_upward((*r->vp_slope)[i]);
  }
  const scalar vp_centre = r->lambda * to_upward(*r->vp_centre);
  for (std::size_t j = 0; j < r->count; ++j) {
    scalar v = to_upward(r->centre[j]) + vp_centre;
    // Adding the slopes before multiplying lets them cancel: slopes 1 and -1 over offset [-1, 1]
    // contribute 0, where separate products would give [-2, 2] and a looser lower end.
    for (std::size_t i = 0; i < 4; ++i) v = v + (to_upward((*r->slope[j])[i]) + vp_slope[i]) * offset[i];
    r->lows[j] = from_upward(v).lo;
  }
}

}  // namespace

void mean_value_sums(std::size_t count, const interval* centre, const std::array<interval, 4>* const* slope,
                     const std::array<interval, 4>& offset, interval* sums) {
  const sum_request r{count, centre, slope, &offset, sums};
#if defined(VPSCAN_UPWARD_ROUNDING)
  // Must stay alive across the call below, whose arithmetic encloses only under upward rounding.
  upward_rounding scope;
#endif
  sums_of(&r);
}

void multiplier_form_lows(std::size_t count, const interval* centre, const std::array<interval, 4>* const* slope,
                          const interval& vp_centre, const std::array<interval, 4>& vp_slope, double lambda,
                          const std::array<interval, 4>& offset, double* lows) {
  const multiplier_request r{count, centre, slope, &vp_centre, &vp_slope, lambda, &offset, lows};
#if defined(VPSCAN_UPWARD_ROUNDING)
  upward_rounding scope;
#endif
  multiplier_lows_of(&r);
}

}  // namespace vpscan
