#include "driver/best_envelope.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

// Each segment's line joins the running maximum from the right, m(x) = max of best_s[x .. limit), at
// the ends of the segment's range widened by two slots on each side, and is lifted until it lies at
// least 1e-13 above m at every whole x of that widened range. m does not increase, so a line at
// least m(x) at x is at least best_s[k] for every k >= x; the widening covers an index that rounding
// moved into a neighbouring segment. The lift's 1e-13 exceeds the double rounding of the check; the
// single-precision evaluation has its own slack in the coarse filter.
best_envelope envelope_of(const double* best_s, std::size_t slots, std::size_t segments) {
  best_envelope e;
  std::size_t run = 0;
  while (run < slots && std::isfinite(best_s[run])) ++run;
  if (run == 0) return e;
  std::vector<double> m(run);
  m[run - 1] = best_s[run - 1];
  for (std::size_t k = run - 1; k-- > 0;) m[k] = std::max(best_s[k], m[k + 1]);
  const auto at = [&](long x) { return m[static_cast<std::size_t>(std::clamp<long>(x, 0, static_cast<long>(run) - 1))]; };

  const std::size_t count = std::clamp<std::size_t>(std::min(segments, run + 1), 1, best_envelope::max_segments);
  const double width = static_cast<double>(run + 1) / static_cast<double>(count);  // in x + 1
  e.segments = count;
  e.limit = static_cast<double>(run);
  e.index_scale = static_cast<double>(count) / static_cast<double>(run + 1);
  for (std::size_t s = 0; s < count; ++s) {
    const long first = std::max(-1L, static_cast<long>(std::floor(static_cast<double>(s) * width)) - 1 - 2);
    const long last = std::min(static_cast<long>(run) - 1, static_cast<long>(std::ceil((static_cast<double>(s) + 1.0) * width)) - 1 + 2);
    const double slope = last > first ? (at(last) - at(first)) / static_cast<double>(last - first) : 0.0;
    float fs = static_cast<float>(slope);
    float fi = static_cast<float>(at(first) - slope * static_cast<double>(first));
    double lift = -INFINITY;
    for (long x = first; x <= last; ++x) {
      lift = std::max(lift, at(x) - (static_cast<double>(fi) + static_cast<double>(fs) * static_cast<double>(x)));
    }
    fi = static_cast<float>(static_cast<double>(fi) + lift + 1e-13);
    // Rounding to float may have lowered the line; raise the intercept until the check holds.
    for (;;) {
      bool holds = true;
      for (long x = first; x <= last && holds; ++x) {
        holds = static_cast<double>(fi) + static_cast<double>(fs) * static_cast<double>(x) >= at(x) + 1e-13;
      }
      if (holds) break;
      fi = std::nextafter(fi, INFINITY);
    }
    e.intercept[s] = fi;
    e.slope[s] = fs;
    e.magnitude = std::max(e.magnitude, std::fabs(static_cast<double>(fi)) +
                                            std::fabs(static_cast<double>(fs)) * (e.limit + 1.0));
  }
  return e;
}
