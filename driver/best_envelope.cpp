#include "driver/best_envelope.hpp"

#include <algorithm>
#include <cmath>

// Segment n holds the whole x with n <= (x + 1.5) / width < n + 1. With a whole width that quotient
// is never a whole number (2 x + 3 is odd), so its single-precision value, for x and width below
// 2^20, is more than 1 / (2 width) from a segment boundary than its rounding can move it: the
// filter's floor finds exactly this segment. Each segment's line joins m(x) = max(best_s[x],
// best_s[x + 1]) (slots below limit only; slot 0 for x = -1) at the ends of its range and is lifted
// until it lies at least 1e-13 above m at every x of the range; a line at least m(x) at x is at
// least best_s[k] for k = x and k = x + 1. The 1e-13 exceeds the double rounding of the check; the
// single-precision evaluation has its own slack in the coarse filter.
best_envelope envelope_of(const double* best_s, std::size_t slots, std::size_t segments) {
  best_envelope e;
  std::size_t run = 0;
  while (run < slots && std::isfinite(best_s[run])) ++run;
  if (run == 0 || run >= (std::size_t{1} << 20)) return e;
  const long last_x = static_cast<long>(run) - 1;
  const auto m = [&](long x) {
    if (x < 0) return best_s[0];
    const auto k = static_cast<std::size_t>(x);
    return x < last_x ? std::max(best_s[k], best_s[k + 1]) : best_s[k];
  };

  const std::size_t wanted = std::clamp<std::size_t>(segments, 1, best_envelope::max_segments);
  const double width = std::ceil(static_cast<double>(run + 1) / static_cast<double>(wanted));
  const auto count = static_cast<std::size_t>(std::ceil(static_cast<double>(run + 1) / width));
  e.segments = count;
  e.limit = static_cast<double>(run);
  e.width = width;
  for (std::size_t s = 0; s < count; ++s) {
    const double n = static_cast<double>(s);
    const long first = std::max(-1L, static_cast<long>(std::ceil(n * width - 1.5)));
    const long last = std::min(last_x, static_cast<long>(std::ceil((n + 1.0) * width - 1.5)) - 1);
    if (last < first) continue;
    const double slope = last > first ? (m(last) - m(first)) / static_cast<double>(last - first) : 0.0;
    const float fs = static_cast<float>(slope);
    const auto line = [&](float intercept, long x) {
      return static_cast<double>(intercept) + static_cast<double>(fs) * static_cast<double>(x);
    };
    double lift = -static_cast<double>(INFINITY);
    for (long x = first; x <= last; ++x) lift = std::max(lift, m(x) - line(0.0f, x));
    // Rounding to float may have lowered the line; raise the intercept until the check holds.
    float fi = static_cast<float>(lift + 1e-13);
    for (;;) {
      bool holds = true;
      for (long x = first; x <= last && holds; ++x) holds = line(fi, x) >= m(x) + 1e-13;
      if (holds) break;
      fi = std::nextafter(fi, INFINITY);
    }
    e.intercept[s] = fi;
    e.slope[s] = fs;
    e.magnitude = std::max(e.magnitude,
                           std::fabs(static_cast<double>(fi)) + std::fabs(static_cast<double>(fs)) * (e.limit + 1.0));
  }
  return e;
}
