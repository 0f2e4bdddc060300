#pragma once

// A progress bar of a sweep on a stdio stream (standard error): share done, points per second and
// time left, redrawn in place (the bar style of progress_meter); on a terminal it leaves one summary
// line at the end.

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "io/progress_meter.hpp"
#include "io/progress_text.hpp"

namespace vpscan {

class progress_bar : public progress_meter {
 public:
  // `units_done` counts finished units out of `total_units`, each `points_per_unit` grid points.
  progress_bar(std::FILE* out, const std::atomic<std::uint64_t>& units_done, std::uint64_t total_units,
               double points_per_unit)
      : progress_meter(out, progress_style::bar, progress_work{&units_done, total_units, points_per_unit}) {}
};

}  // namespace vpscan
