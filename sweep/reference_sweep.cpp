/*
 * Evaluates the model at every grid point in five nested loops and keeps the best record of each
 * slot. Only the outermost index bounds a stretch, so stretches swept apart and merged in sweep
 * order end in the same table as one run.
 */
#include "sweep/reference_sweep.hpp"

#include <memory>

namespace vpscan {

sweep_result reference_sweep(const sweep_settings& settings, const step_observer& on_step) {
  return reference_sweep(settings, 0, settings.axes[axis_a_0].count, on_step);
}

sweep_result reference_sweep(const sweep_settings& settings, std::uint32_t i0_begin, std::uint32_t i0_end,
                             const step_observer& on_step) {
  sweep_result result{slot_table(settings.slots), 0};
  const slot_window window = slot_window_of(settings);
  const auto& axes = settings.axes;
  for (std::uint32_t i0 = i0_begin; i0 < i0_end; ++i0) {
    if (on_step) on_step(i0);
    for (std::uint32_t i1 = 0; i1 < axes[axis_b_0].count; ++i1) {
      for (std::uint32_t i2 = 0; i2 < axes[axis_beta_0].count; ++i2) {
        for (std::uint32_t i3 = 0; i3 < axes[axis_beta_1].count; ++i3) {
          for (std::uint32_t i4 = 0; i4 < axes[axis_gamma_0].count; ++i4) {
            auto record =
                std::make_unique<s_vp_tp>(axis_value(axes[axis_a_0], i0), axis_value(axes[axis_b_0], i1),
                                          axis_value(axes[axis_beta_0], i2), axis_value(axes[axis_beta_1], i3),
                                          axis_value(axes[axis_gamma_0], i4), settings.crossed, settings.moment);
            const auto k = slot_index(record->vp, window);
            if (!k) {
              ++result.out_of_range;
              continue;
            }
            // offer takes ownership and deletes whichever record loses. Points arrive in sweep
            // order, so on equal s the earliest one stays.
            result.table.offer(*k, std::move(record));
          }
        }
      }
    }
  }
  return result;
}

void merge_later(sweep_result& earlier, sweep_result&& later) {
  // Both tables need the same number of slots, since offer does not check k. take empties each
  // slot of later, so its records move without being copied.
  for (std::size_t k = 0; k < later.table.size(); ++k) {
    if (std::unique_ptr<s_vp_tp> record = later.table.take(k)) earlier.table.offer(k, std::move(record));
  }
  earlier.out_of_range += later.out_of_range;
}

}  // namespace vpscan
