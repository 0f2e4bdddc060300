#pragma once

// Proven enclosures of sin and cos on [0, pi/2] and of log1p on [0, inf): each is a truncated
// series summed by Horner's rule in interval arithmetic (every step rounded outward: interval.hpp,
// horner_enclosure.cpp), with a bound of what the truncation leaves out added. They rest on no
// library function: only on IEEE-754 rounding (to nearest, and upward in Horner's steps) of +, -,
// *, / and on the two constants below, whose enclosures the tests check against MPFR. See
// elementary_enclosures.cpp for the series and their remainders.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "frontier/interval.hpp"
#include "frontier/quarter_turn.hpp"

namespace vpscan {

// pi/2 lies strictly between quarter_turn and angle_end; pi/2 - quarter_turn strictly between the
// two ends of half_pi_rest.
inline constexpr interval half_pi_enclosure{quarter_turn, angle_end};
inline constexpr interval half_pi_rest{0x1.1a62633145c06p-54, 0x1.1a62633145c07p-54};
// ln 2 lies strictly between the double nearest it (below) and the next double.
inline constexpr interval ln2_enclosure{0x1.62e42fefa39efp-1, 0x1.62e42fefa39f0p-1};

// sin(t) and cos(t) for a double t in [0, pi/2]; t above quarter_turn counts as pi/2 (sin 1, cos 0),
// as for the angle sides of a box. Both ends are within a few ulps of the exact value; near pi/2 the
// cosine keeps its relative accuracy (it is computed as sin(pi/2 - t)).
interval proven_sin(double t);
interval proven_cos(double t);

// log1p(x) for a double x >= 0 (NaN or a negative x gives the entire line): within a few ulps of
// the exact value, relatively, for small x as for large.
interval proven_log1p(double x);

// sum_{k<n} c[k] z^k + top z^n for every z in [z.lo, z.hi] (z >= 0 in exact arithmetic), by
// Horner's rule with every step rounded outward (horner_enclosure.cpp); `top` may hold a
// remainder's range.
interval horner_enclosure(const interval* c, std::size_t n, const interval& top, const interval& z);

// A per-thread memo of a function of one double: a box's evaluation asks for the same few values
// several times, and a box shares most of them with its parent and its siblings, which the search
// may meet hundreds of boxes later (1024 entries of 32 bytes for an interval). It changes no result.
template <class Value, std::size_t Size = 1024>
class value_memo {
 public:
  template <class Compute>
  Value get(double x, const Compute& compute) {
    const auto key = std::bit_cast<std::uint64_t>(x);
    entry& e = entries_[(key * 0x9E3779B97F4A7C15ull) >> (64 - index_bits)];
    if (!e.filled || e.key != key) e = {key, true, compute(x)};
    return e.value;
  }

 private:
  static constexpr unsigned index_bits = std::bit_width(Size) - 1;
  static_assert(Size == (std::size_t{1} << index_bits));
  struct entry {
    std::uint64_t key = 0;
    bool filled = false;
    Value value{};
  };
  std::array<entry, Size> entries_{};
};

// Over an interval, by monotony: sin rises and cos falls on [0, pi/2], log1p rises.
interval proven_sin(const interval& t);
interval proven_cos(const interval& t);
interval proven_log1p(const interval& x);

}  // namespace vpscan
