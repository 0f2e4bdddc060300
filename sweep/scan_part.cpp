#include "sweep/scan_part.hpp"

namespace vpscan {

std::uint32_t part_of_unit(std::uint64_t unit, std::uint32_t count) {
  const std::uint64_t fraction = unit * 0x9E3779B97F4A7C15ull;  // frac(u * phi) in 64 bits, modulo 2^64
  // The high 64 bits of fraction * count, exactly, from 32-bit halves (neither sum can overflow).
  const std::uint64_t high = fraction >> 32, low = fraction & 0xFFFFFFFFu;
  return static_cast<std::uint32_t>((high * count + ((low * count) >> 32)) >> 32);
}

unit_set part_units(std::uint64_t units, scan_part part) {
  unit_set in(units);
  for (std::uint64_t u = 0; u < units; ++u) {
    if (part.whole() || part_of_unit(u, part.count) == part.index) in.insert(u);
  }
  return in;
}

std::uint64_t part_size(std::uint64_t units, scan_part part) {
  if (part.whole()) return units;
  std::uint64_t size = 0;
  for (std::uint64_t u = 0; u < units; ++u) size += part_of_unit(u, part.count) == part.index ? 1u : 0u;
  return size;
}

unit_set skipped_units(const unit_set& done, scan_part part) {
  unit_set skipped = done;
  if (part.whole()) return skipped;
  for (std::uint64_t u = 0; u < done.size(); ++u) {
    if (part_of_unit(u, part.count) != part.index) skipped.insert(u);
  }
  return skipped;
}

std::string part_text(scan_part part) { return std::to_string(part.index + 1) + "/" + std::to_string(part.count); }

}  // namespace vpscan
