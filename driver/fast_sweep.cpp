#include "driver/fast_sweep.hpp"

#include "driver/reference_sweep.hpp"

// Placeholder until the fast engine lands: the literal engine, on one thread.
sweep_result fast_sweep(const sweep_settings& settings, const step_observer& on_step) {
  return reference_sweep(settings, on_step);
}

sweep_result parallel_sweep(const sweep_settings& settings, unsigned, std::atomic<std::uint64_t>* units_done) {
  const std::uint64_t n = settings.points;
  return reference_sweep(settings, [&](std::uint32_t i0) {
    if (units_done && i0 > 0) units_done->fetch_add(n);
  });
}
