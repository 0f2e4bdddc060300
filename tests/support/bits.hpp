#pragma once

// Bit patterns of doubles and records, for comparing results meant to be exact: +0 and -0 differ,
// and a NaN equals a NaN of the same bits.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "model/s_vp_tp.hpp"
#include "tests/support/show.hpp"

namespace vpscan {

// The bit pattern of x.
inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The twelve fields of a record as bit patterns, in declaration order.
using record_bits = std::array<std::uint64_t, 12>;
static_assert(sizeof(s_vp_tp) == sizeof(record_bits));
inline record_bits bits_of(const s_vp_tp& r) { return std::bit_cast<record_bits>(r); }

inline bool same_bits(double x, double y) { return bits(x) == bits(y); }
inline bool same_bits(const s_vp_tp& x, const s_vp_tp& y) { return bits_of(x) == bits_of(y); }

// same_bits for EXPECT_PRED_FORMAT2: a failure names both values in full.
inline ::testing::AssertionResult same_bits(const char* got_expr, const char* want_expr, double got, double want) {
  if (bits(got) == bits(want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got_expr << " = " << show(got) << ", expected " << want_expr << " = "
                                       << show(want);
}

}  // namespace vpscan
