#pragma once

// The checks of vpexplore's option values, as CLI11 validators: each refuses a value with the
// project's one-line reason (io/number_parse.hpp), which CLI11 puts behind the option's name.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vpscan {

// A whole number in [min, max].
CLI::Validator count_in(std::uint64_t min, std::uint64_t max);

// A finite real number in [min, max], refused as "'x' is not between MIN and MAX".
CLI::Validator real_in(double min, double max);

// A number of seconds (parse_seconds).
CLI::Validator seconds();

// A fraction in [0, 1].
CLI::Validator fraction();

// A fraction, or "-" for points read from standard input.
CLI::Validator fraction_or_input();

// A check of the form std::string(std::string_view), the reason or empty, as a validator.
CLI::Validator checked_by(std::string (*check)(std::string_view));

// One of `choices`, exactly.
CLI::Validator one_of(std::vector<std::string> choices);

// A file name, or - for a standard stream; an empty name is refused.
CLI::Validator file_name();

// A limit as the help and the reasons write it: a power of ten from 10^7 up as "10^N", another whole
// number in digits, anything else in the shortest form that reads back the same ("1e-11", "0.001").
std::string limit_text(double value);
std::string limit_text(std::uint64_t value);

}  // namespace vpscan
