#include "sweep/kernels/best_envelope.hpp"

#include <algorithm>
#include <cmath>

namespace vpscan {

// Segment n holds the whole x with n <= (x - first + 0.5) / width < n + 1. With a whole width that
// quotient is never a whole number (2 (x - first) + 1 is odd), so its single-precision value, for
// |x| and width below 2^20, is farther from a segment boundary than its rounding can move it: the
// filter's floor finds exactly this segment. Each segment's line joins m(x) = best_s[slot(x)] at the
// ends of its range and is lifted until it lies at least 1e-13 above m at every x of the range. The
// 1e-13 exceeds the double rounding of the check; the single-precision evaluation has its own slack
// in the coarse filter.
best_envelope envelope_of(best_s_view best_s, std::size_t slots, std::size_t segments, long first_x, long last_x) {
  best_envelope e;
  constexpr long reach = long{1} << 20;
  const long first = std::max(-1L, first_x);
  long last = std::min(last_x, static_cast<long>(slots) - 1);
  if (last < first || last >= reach) return e;
  const auto m = [&](long x) { return best_s[static_cast<std::size_t>(std::max(x, 0L))]; };
  for (long x = first; x <= last; ++x) {
    if (std::isfinite(m(x))) continue;
    last = x - 1;
    break;
  }
  if (last < first) return e;

  const std::size_t wanted = std::clamp<std::size_t>(segments, 1, best_envelope::max_segments);
  const double span = static_cast<double>(last - first + 1);
  const double width = std::ceil(span / static_cast<double>(wanted));
  const auto count = static_cast<std::size_t>(std::ceil(span / width));
  e.segments = count;
  e.first = static_cast<double>(first);
  e.last = static_cast<double>(last);
  e.width = width;
  const double reach_x = std::max(std::fabs(e.first), std::fabs(e.last)) + 1.0;
  for (std::size_t s = 0; s < count; ++s) {
    const auto w = static_cast<long>(width);
    const long from = first + static_cast<long>(s) * w;
    const long to = std::min(last, from + w - 1);
    if (to < from) continue;
    const double slope = to > from ? (m(to) - m(from)) / static_cast<double>(to - from) : 0.0;
    const float fs = static_cast<float>(slope);
    const auto line = [&](float intercept, long x) {
      return static_cast<double>(intercept) + static_cast<double>(fs) * static_cast<double>(x);
    };
    double lift = -HUGE_VAL;
    for (long x = from; x <= to; ++x) lift = std::max(lift, m(x) - line(0.0f, x));
    // Rounding to float may have lowered the line; raise the intercept until the check holds.
    float fi = static_cast<float>(lift + 1e-13);
    for (;;) {
      bool holds = true;
      for (long x = from; x <= to && holds; ++x) holds = line(fi, x) >= m(x) + 1e-13;
      if (holds) break;
      fi = std::nextafter(fi, INFINITY);
    }
    e.intercept[s] = fi;
    e.slope[s] = fs;
    e.magnitude = std::max(e.magnitude, std::fabs(static_cast<double>(fi)) + std::fabs(static_cast<double>(fs)) * reach_x);
  }
  return e;
}

}  // namespace vpscan
