/*
 * Evaluates grid points in plain nested loops, i0 outermost, and offers each record to the slot of
 * its vp. Ranges of i0 swept apart and merged in increasing order give the table of one full
 * sweep, because an equal s never replaces the record already held.
 */
#include "driver/reference_sweep.hpp"

#include <memory>

sweep_result reference_sweep(const sweep_settings& settings, const step_observer& on_step) {
  return reference_sweep(settings, 0, settings.points, on_step);
}

sweep_result reference_sweep(const sweep_settings& settings, std::uint32_t i0_begin, std::uint32_t i0_end,
                             const step_observer& on_step) {
  sweep_result result{slot_table(settings.slots), 0};
  const std::uint32_t n = settings.points;
  for (std::uint32_t i0 = i0_begin; i0 < i0_end; ++i0) {
    if (on_step) on_step(i0);
    for (std::uint32_t i1 = 0; i1 < n; ++i1) {
      for (std::uint32_t i2 = 0; i2 < n; ++i2) {
        for (std::uint32_t i3 = 0; i3 < n; ++i3) {
          for (std::uint32_t i4 = 0; i4 < n; ++i4) {
            auto record =
                std::make_unique<s_vp_tp>(grid_value(i0, n), grid_value(i1, n), grid_value(i2, n), grid_value(i3, n),
                                          grid_value(i4, n), settings.crossed, settings.moment);
            const auto k = slot_index(record->vp, settings.slots);
            if (!k) {
              ++result.out_of_range;
              continue;
            }
            result.table.offer(*k, std::move(record));
          }
        }
      }
    }
  }
  return result;
}

void merge_later(sweep_result& earlier, sweep_result&& later) {
  // `earlier` needs at least as many slots as `later`, since offer does not check k. Each record
  // leaves `later`, whether `earlier` keeps it or not.
  for (std::size_t k = 0; k < later.table.size(); ++k) {
    if (std::unique_ptr<s_vp_tp> record = later.table.take(k)) earlier.table.offer(k, std::move(record));
  }
  earlier.out_of_range += later.out_of_range;
}
