#include "sweep/sweep_axes.hpp"

#include <cstdint>

namespace vpscan {

std::vector<double> axis_values(const axis_range& axis) {
  std::vector<double> values;
  values.reserve(axis.count);
  for (std::uint32_t i = 0; i < axis.count; ++i) values.push_back(axis_value(axis, i));
  return values;
}

void fraction_column::fill(const std::vector<double>& values) {
  count = values.size();
  for (auto* column : {&value, &sqrt_mix, &one_minus}) column->assign(count + column_padding, 0.0);
  for (std::size_t i = 0; i < count; ++i) {
    const fraction_terms f = fraction_terms_of(values[i]);
    value[i] = f.value, sqrt_mix[i] = f.sqrt_mix, one_minus[i] = f.one_minus;
  }
}

// The chunks' ends are the axis's own values, whatever its range: the bound of s over a chunk's
// range of t holds for any run of values in [0, 1] (fast_sweep.cpp).
sweep_axes::sweep_axes(const sweep_settings& settings)
    : a_0(axis_values(settings.axes[axis_a_0])), b_0(axis_values(settings.axes[axis_b_0])) {
  beta_0.fill(axis_values(settings.axes[axis_beta_0]));
  beta_1.fill(axis_values(settings.axes[axis_beta_1]));
  const std::vector<double> gammas = axis_values(settings.axes[axis_gamma_0]);
  std::vector<double> completed;
  for (const double g : gammas) completed.push_back(completed_gamma(g, settings.crossed));
  gamma_0.fill(gammas);
  gamma_1.fill(completed);
  const auto n = static_cast<std::uint32_t>(gammas.size());
  const std::uint32_t parts = n >= 8 ? 4 : 1;
  for (std::uint32_t c = 0; c < parts; ++c) {
    const std::uint32_t first = c * n / parts, end = (c + 1) * n / parts;
    const double low = gamma_0.value[end - 1], high = gamma_0.value[first];  // largest and smallest gamma
    chunks_.push_back({first, end - first, 2.0 * low - 1.0, 2.0 * gamma_0.sqrt_mix[end - 1], 2.0 * high - 1.0,
                       2.0 * gamma_0.sqrt_mix[first]});
  }
}

}  // namespace vpscan
