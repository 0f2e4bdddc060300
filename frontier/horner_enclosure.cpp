#include <algorithm>
#include <cstddef>

#include "frontier/elementary_enclosures.hpp"
#include "frontier/upward_rounding.hpp"

// Horner's rule over intervals for z >= 0. Each step is acc z + c_k, whose least and largest values
// take z at the end that the signs of acc's ends ask for.
//
// On x86-64 the steps run with SSE rounding set upward (MXCSR, saved and restored around the loop:
// each thread has its own, and doubles are SSE arithmetic there), so every upper end is one
// correctly rounded-up operation; the lower end is kept negated, L = -acc.lo, so that it too is
// rounded up: -lo_new = -(z acc.lo + c.lo) = z L - c.lo, whose upward rounding is at least the exact
// value, so lo_new is at most it. No negation is left for the compiler to move across a rounding,
// and this file is built with -frounding-math, so nothing here is folded as if rounding to nearest.
// Empty volatile asm statements hold the loop's inputs and results between the two writes of MXCSR:
// volatile asm keeps its order, and an operand must be computed before the statement that reads it.
// Elsewhere each step rounds to nearest and moves each end one double outward (interval.hpp).
//
// Long sums (F's series) are two chains, the even and the odd terms in w = z^2: each step waits on
// the last, so two chains take about the time of one.

namespace vpscan {

namespace {

// Below this many terms one chain (sin, cos and log1p); from it on the even and the odd chains.
constexpr std::size_t split_terms = 16;

#if defined(VPSCAN_UPWARD_ROUNDING)

// The enclosure of one chain as (L, H) = (-lo, hi), stepped with rounding upward.
struct upward_chain {
  double neg_lo;
  double hi;
};

inline void upward_step(upward_chain& a, double z_lo, double z_hi, const interval& c) {
  // least of z acc.lo: z_lo when acc.lo >= 0 (neg_lo <= 0), else z_hi; largest of z acc.hi likewise.
  const double zl = a.neg_lo <= 0.0 ? z_lo : z_hi;
  const double zh = a.hi >= 0.0 ? z_hi : z_lo;
  a.neg_lo = zl * a.neg_lo - c.lo;
  a.hi = zh * a.hi + c.hi;
}

// Holds values in registers at this point of the program: see above.
inline void pin(double& a, double& b) { asm volatile("" : "+x"(a), "+x"(b)); }
inline void pin(double& a, double& b, double& c, double& d) { asm volatile("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d)); }

interval chained(const interval* c, std::size_t n, const interval& top, double z_lo, double z_hi) {
  upward_chain acc{-top.lo, top.hi};
  {
    upward_rounding up;
    pin(acc.neg_lo, acc.hi, z_lo, z_hi);
    for (std::size_t k = n; k-- > 0;) upward_step(acc, z_lo, z_hi, c[k]);
    pin(acc.neg_lo, acc.hi);
  }
  return {-acc.neg_lo, acc.hi};
}

interval split(const interval* c, std::size_t n, const interval& top, const interval& zc, const interval& w) {
  const auto coefficient = [&](std::size_t k) -> const interval& { return k < n ? c[k] : top; };
  std::size_t even = n % 2 == 0 ? n : n - 1, odd = n % 2 == 0 ? n - 1 : n;
  upward_chain e{-coefficient(even).lo, coefficient(even).hi}, o{-coefficient(odd).lo, coefficient(odd).hi};
  double w_lo = std::max(w.lo, 0.0), w_hi = w.hi;
  {
    upward_rounding up;
    pin(e.neg_lo, e.hi, o.neg_lo, o.hi);
    pin(w_lo, w_hi);
    while (odd > 1) {  // even > 0 as well, as even >= odd - 1
      even -= 2;
      odd -= 2;
      upward_step(e, w_lo, w_hi, c[even]);
      upward_step(o, w_lo, w_hi, c[odd]);
    }
    if (even > 0) upward_step(e, w_lo, w_hi, c[even - 2]);
    pin(e.neg_lo, e.hi, o.neg_lo, o.hi);
  }
  return interval{-e.neg_lo, e.hi} + zc * interval{-o.neg_lo, o.hi};
}

#else

inline interval nearest_step(const interval& acc, double z_lo, double z_hi, const interval& c) {
  const double lo = acc.lo >= 0.0 ? z_lo * acc.lo : z_hi * acc.lo;
  const double hi = acc.hi >= 0.0 ? z_hi * acc.hi : z_lo * acc.hi;
  return {next_down(next_down(lo) + c.lo), next_up(next_up(hi) + c.hi)};
}

interval chained(const interval* c, std::size_t n, const interval& top, double z_lo, double z_hi) {
  interval acc = top;
  for (std::size_t k = n; k-- > 0;) acc = nearest_step(acc, z_lo, z_hi, c[k]);
  return acc;
}

interval split(const interval* c, std::size_t n, const interval& top, const interval& zc, const interval& w) {
  const auto coefficient = [&](std::size_t k) -> const interval& { return k < n ? c[k] : top; };
  std::size_t even = n % 2 == 0 ? n : n - 1, odd = n % 2 == 0 ? n - 1 : n;
  interval e = coefficient(even), o = coefficient(odd);
  const double w_lo = std::max(w.lo, 0.0);
  while (odd > 1) {
    even -= 2;
    odd -= 2;
    e = nearest_step(e, w_lo, w.hi, c[even]);
    o = nearest_step(o, w_lo, w.hi, c[odd]);
  }
  if (even > 0) e = nearest_step(e, w_lo, w.hi, c[even - 2]);
  return e + zc * o;
}

#endif

}  // namespace

interval horner_enclosure(const interval* c, std::size_t n, const interval& top, const interval& z) {
  // A negative z.lo is rounding below an exact z >= 0 and is cut.
  const double z_lo = std::max(z.lo, 0.0);
  if (n < split_terms) return chained(c, n, top, z_lo, z.hi);
  // sum_{k<n} c_k z^k + top z^n = E(w) + z O(w), E over the even indices and O over the odd, the
  // top term in the chain of n's parity: the same polynomial, so its enclosure holds the same sum.
  const interval zc{z_lo, z.hi};
  return split(c, n, top, zc, sqr(zc));
}

}  // namespace vpscan
