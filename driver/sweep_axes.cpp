/*
 * Tabulates the grid values and the terms derived from them once, so that a sweep reads columns
 * instead of recomputing them, then cuts the gamma axis into chunks.
 */
#include "driver/sweep_axes.hpp"

#include <cstdint>

sweep_axes::sweep_axes(const sweep_settings& settings) {
  // The 16 spare zeros let a vector load run past the last value; `value` has none, as its size is
  // the axis length.
  const std::size_t padded = settings.points + 16;
  for (auto* column : {&fraction, &sqrt_mix, &one_minus, &gamma1, &sqrt_mix1, &one_minus1}) column->resize(padded);
  for (std::uint32_t i = 0; i < settings.points; ++i) {
    const double v = grid_value(i, settings.points);
    value.push_back(v);
    const fraction_terms f = fraction_terms_of(v);
    const fraction_terms g1 = fraction_terms_of(completed_gamma(v, settings.crossed));
    fraction[i] = f.value, sqrt_mix[i] = f.sqrt_mix, one_minus[i] = f.one_minus;
    gamma1[i] = g1.value, sqrt_mix1[i] = g1.sqrt_mix, one_minus1[i] = g1.one_minus;
  }
  const std::uint32_t n = settings.points;
  const std::uint32_t parts = n >= 8 ? 4 : 1;
  for (std::uint32_t c = 0; c < parts; ++c) {
    // Integer division leaves no gap or overlap: 10 values give the starts 0, 2, 5 and 7, hence
    // the counts 2, 3, 2 and 3.
    const std::uint32_t first = c * n / parts, end = (c + 1) * n / parts;
    const double low = fraction[end - 1], high = fraction[first];  // largest and smallest gamma
    chunks_.push_back(
        {first, end - first, 2.0 * low - 1.0, 2.0 * sqrt_mix[end - 1], 2.0 * high - 1.0, 2.0 * sqrt_mix[first]});
  }
}
