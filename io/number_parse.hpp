#pragma once

// Strict parsing of command-line numbers: the value, or a reason that reads well after an option name.

#include <cstdint>
#include <string_view>

#include "io/checked.hpp"

namespace vpscan {

// A whole decimal number (digits only, an optional leading '-') in [min, max]; anything else, an
// empty text or one beyond the range, gives an error such as "'2.5' is not a whole number" or
// "'1' is below the minimum 2" (the text always in single quotes).
checked<std::uint64_t> parse_count(std::string_view text, std::uint64_t min, std::uint64_t max);

// A decimal real number in [0, 1] (-0 included); NaN, infinities, values that overflow or underflow
// a double and malformed text are refused with the reason, such as "'-inf' is not in [0, 1]".
checked<double> parse_fraction(std::string_view text);

// A decimal number of seconds in [0.001, 1e6], e.g. "60" or "0.25"; anything else gives the reason.
checked<double> parse_seconds(std::string_view text);

// A finite decimal real number in [min, max]; `range` names that range in the reason, as in
// "'0' is not between 1e-11 and 1". Empty, malformed, infinite, NaN and out-of-range text is
// "'x' is not a number".
checked<double> parse_real(std::string_view text, double min, double max, std::string_view range);

}  // namespace vpscan
