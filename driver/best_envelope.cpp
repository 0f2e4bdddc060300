#include "driver/best_envelope.hpp"

#include <algorithm>
#include <cmath>

// The quadratic through (1, best[0]), (m + 1, best[m]) and (K, best[K - 1]), K the run's length and
// m = K / 2, is lifted until at(k + 1) >= best[k] + slack for every k < K, and used only if it does
// not increase on [0, K] (then at(x) >= at(k + 1) for x in [k, k + 1), and on (-1, 1) for slot 0); otherwise the constant
// max best[k] serves. The slack, 1e-13 plus 1e-14 of the terms' size, exceeds the rounding of at() a thousand times over; a block's
// bound carries its own margin against the rounding of s.
best_envelope envelope_of(const double* best_s, std::size_t slots) {
  std::size_t run = 0;
  while (run < slots && std::isfinite(best_s[run])) ++run;
  best_envelope e;
  if (run == 0) return e;
  const double k = static_cast<double>(run);
  if (run >= 3) {
    const std::size_t mid = run / 2;
    const double x0 = 1.0, x1 = static_cast<double>(mid) + 1.0, x2 = k;
    const double y0 = best_s[0], y1 = best_s[mid], y2 = best_s[run - 1];
    const double s01 = (y1 - y0) / (x1 - x0), s12 = (y2 - y1) / (x2 - x1);
    e.c2 = (s12 - s01) / (x2 - x0);
    e.c1 = s01 - e.c2 * (x0 + x1);
    e.c0 = y0 - x0 * (e.c1 + x0 * e.c2);
  }
  const bool decreasing = e.c1 - 2.0 * e.c2 <= 0.0 && e.c1 + 2.0 * k * e.c2 <= 0.0;
  if (!decreasing || !std::isfinite(e.c0 + e.c1 + e.c2)) e.c0 = e.c1 = e.c2 = 0.0;
  double lift = -INFINITY;
  for (std::size_t i = 0; i < run; ++i) lift = std::max(lift, best_s[i] - e.at(static_cast<double>(i) + 1.0));
  e.c0 += lift + 1e-13 + 1e-14 * (std::fabs(e.c0) + std::fabs(e.c1) * k + std::fabs(e.c2) * k * k);
  e.limit = k;
  return e;
}
