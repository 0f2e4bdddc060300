#include "sweep/table_seed.hpp"

#include <algorithm>

#include "sweep/unit_kernel.hpp"

namespace vpscan {

namespace {

// Below this many units a sweep is too short for seeding to pay; indices spread per axis.
constexpr std::uint64_t least_units = 100;
constexpr std::uint32_t spread = 12;

// Indices per axis: evenly spread from 0 to count - 1, and 1 and count - 2.
std::vector<std::uint32_t> picks(std::uint32_t count) {
  std::vector<std::uint32_t> at;
  const std::uint64_t last = count - 1;
  for (std::uint64_t k = 0; k < spread; ++k) at.push_back(static_cast<std::uint32_t>((k * last + (spread - 1) / 2) / (spread - 1)));
  at.push_back(1);
  at.push_back(count - 2);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  return at;
}

}  // namespace

std::vector<std::uint64_t> seed_units(const sweep_settings& settings) {
  const std::uint32_t count0 = settings.axes[axis_a_0].count, count1 = settings.axes[axis_b_0].count;
  if (std::uint64_t{count0} * count1 < least_units || count0 < 4 || count1 < 4) return {};
  std::vector<std::uint64_t> units;
  for (const std::uint32_t i0 : picks(count0)) {
    for (const std::uint32_t i1 : picks(count1)) units.push_back(std::uint64_t{i0} * count1 + i1);
  }
  return units;
}

void seed_winners(const sweep_settings& settings, const sweep_axes& axes, winner_table& winners) {
  unit_kernel kernel(settings, axes);
  std::uint64_t counted_later = 0;
  for (const std::uint64_t unit : seed_units(settings)) kernel.run(unit, winners, counted_later);
}

}  // namespace vpscan
