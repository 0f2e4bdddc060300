#include "sweep/scan_part.hpp"

#include <utility>

namespace vpscan {

namespace {

constexpr std::uint64_t phi_fraction = 0x9E3779B97F4A7C15ull;
__extension__ typedef unsigned __int128 wide;

// Sum over i = 0 .. n - 1 of floor((a * i + b) / m), by the Euclid-like reduction: terms of a and
// b of m or more are summed in closed form, and what is left, counted by its values' rows, is the
// same kind of sum with m and a exchanged. Every value stays below the first a * n + b (here under
// 2^64 * 2^34 + 2^65, far below 2^128).
wide floor_sum(wide n, wide m, wide a, wide b) {
  wide sum = 0;
  for (;;) {
    if (a >= m) {
      sum += n * (n - 1) / 2 * (a / m);
      a %= m;
    }
    if (b >= m) {
      sum += n * (b / m);
      b %= m;
    }
    const wide top = a * n + b;
    if (top < m) return sum;
    n = top / m;
    b = top % m;
    std::swap(m, a);
  }
}

// How many u of 0 .. n - 1 have (u * phi mod 2^64) < r, for r of 0 .. 2^64: [x mod M < r] is
// floor(x / M) - floor((x + M - r) / M) + 1 for 0 <= r <= M.
wide below(std::uint64_t n, wide r) {
  const wide m = wide{1} << 64;
  return floor_sum(n, m, phi_fraction, 0) + n - floor_sum(n, m, phi_fraction, m - r);
}

// The least x with floor(x * count / 2^64) >= index: ceil(index * 2^64 / count).
wide part_start(std::uint32_t index, std::uint32_t count) {
  return ((wide{index} << 64) + count - 1) / count;
}

// Units of `part` among 0 .. n - 1: those whose fraction lies in [start(index), start(index + 1)).
std::uint64_t part_units_below(std::uint64_t n, scan_part part) {
  if (part.whole()) return n;
  return static_cast<std::uint64_t>(below(n, part_start(part.index + 1, part.count)) -
                                    below(n, part_start(part.index, part.count)));
}

}  // namespace

std::uint32_t part_of_unit(std::uint64_t unit, std::uint32_t count) {
  const std::uint64_t fraction = unit * phi_fraction;  // frac(u * phi) in 64 bits, modulo 2^64
  // The high 64 bits of fraction * count, exactly, from 32-bit halves (neither sum can overflow).
  const std::uint64_t high = fraction >> 32, low = fraction & 0xFFFFFFFFu;
  return static_cast<std::uint32_t>((high * count + ((low * count) >> 32)) >> 32);
}

std::uint64_t part_units_in(std::uint64_t lo, std::uint64_t hi, scan_part part) {
  if (hi <= lo) return 0;
  if (part.whole()) return hi - lo;
  // Short ranges unit by unit, which is cheaper than the two sums.
  if (hi - lo <= 64) {
    std::uint64_t n = 0;
    for (std::uint64_t u = lo; u < hi; ++u) n += in_part(u, part) ? 1u : 0u;
    return n;
  }
  return part_units_below(hi, part) - part_units_below(lo, part);
}

std::uint64_t part_size(std::uint64_t units, scan_part part) { return part_units_in(0, units, part); }

std::string part_text(scan_part part) { return std::to_string(part.index + 1) + "/" + std::to_string(part.count); }

}  // namespace vpscan
