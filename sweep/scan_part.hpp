#pragma once

// A part of a scan, swept by a job of its own (vpexplore scan --part K/N) and merged with the other
// parts into the scan's listing (vpexplore merge). The grid is the whole scan's; a part is a fixed
// subset of its units.
//
// The split: unit u (unit_kernel's numbering, i0 * count(b_0) + i1) belongs to part
// floor(frac(u * phi) * N), with phi = (sqrt(5) - 1) / 2 as the 64-bit fraction 0x9E3779B97F4A7C15
// (Fibonacci hashing), computed in integers. For any arithmetic progression of units (a row of
// a_0, a column of b_0, the diagonal a_0 = b_0) the fractions u * phi are spread evenly over [0, 1)
// (the three-gap theorem), so every region of the (a_0, b_0) plane, and with it every costly region
// (the corners and the diagonal near them, where the filter prunes least), is shared out evenly:
// the parts are balanced by cost, not only by count.

#include <cstdint>
#include <string>

namespace vpscan {

struct scan_part {
  std::uint32_t index = 0;  // 0 .. count - 1; shown as index + 1 ("3/8" is index 2 of 8)
  std::uint32_t count = 1;  // 1: the whole scan

  bool whole() const { return count == 1; }
  bool operator==(const scan_part&) const = default;
};

// The most parts a scan may be split into.
inline constexpr std::uint32_t max_parts = 100000;

// The part of `count` that unit `unit` belongs to (the split above).
std::uint32_t part_of_unit(std::uint64_t unit, std::uint32_t count);

// True when unit `unit` is in `part`.
inline bool in_part(std::uint64_t unit, scan_part part) {
  return part.whole() || part_of_unit(unit, part.count) == part.index;
}

// How many of the units lo .. hi - 1 are in `part`, in a time that does not grow with the range
// (sums of floor((phi * u) / 2^64) in closed form); 0 when hi <= lo.
std::uint64_t part_units_in(std::uint64_t lo, std::uint64_t hi, scan_part part);

// How many of `units` units are in `part`.
std::uint64_t part_size(std::uint64_t units, scan_part part);

// "3/8" for index 2 of 8.
std::string part_text(scan_part part);

}  // namespace vpscan
