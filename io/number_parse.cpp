/*
 * Turns text into numbers under strict rules and returns either the value or a failure whose
 * message quotes the text. Whole numbers pass a digits-only check and then an integer
 * std::from_chars; reals share one scan, after which each parser applies its own range and
 * wording. The whole text must be consumed, so "5x" and " 5" are refused.
 */
#include "io/number_parse.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "io/reason_text.hpp"

namespace vpscan {

namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The whole text read as a double by std::from_chars, the one reading of a real for every parser
// below: "inf" and "nan" are numbers here, each parser decides on them; a value beyond a double's
// range, in either direction, is `beyond`.
struct scanned_real {
  enum kind { number, malformed, beyond };
  double value;
  kind state;
};

scanned_real scan_real(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return {0, scanned_real::beyond};
  // from_chars stops at the first character it cannot use: "0.5s" reads as 0.5 with `end` at the
  // 's', and only the comparison with the text's end refuses it.
  if (ec != std::errc() || end != text.data() + text.size()) return {0, scanned_real::malformed};
  return {value, scanned_real::number};
}

}  // namespace

checked<std::uint64_t> parse_count(std::string_view text, std::uint64_t min, std::uint64_t max) {
  if (text.empty()) return failure{"empty value, expected a whole number"};
  const bool negative = text.front() == '-';
  // from_chars takes no minus sign for an unsigned type, so the sign is kept as a flag. A lone "-"
  // leaves no digits and is refused by all_digits.
  const std::string_view digits = negative ? text.substr(1) : text;
  if (!all_digits(digits)) return failure{joined({quoted(text), " is not a whole number"})};
  const std::string above = joined({quoted(text), " is above the maximum ", std::to_string(max)});
  const std::string below = joined({quoted(text), " is below the minimum ", std::to_string(min)});
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Too large for 64 bits: the sign decides which bound was passed.
  if (ec == std::errc::result_out_of_range) return failure{negative ? below : above};
  if (ec != std::errc() || end != digits.data() + digits.size())
    return failure{joined({quoted(text), " is not a whole number"})};
  // "-0" goes on as 0, while "-5" must stop here, since its digits alone would read as 5.
  if (negative && value != 0) return failure{below};
  if (value < min) return failure{below};
  if (value > max) return failure{above};
  return value;
}

checked<double> parse_fraction(std::string_view text) {
  if (text.empty()) return failure{"empty value, expected a number in [0, 1]"};
  const scanned_real r = scan_real(text);
  if (r.state == scanned_real::beyond) return failure{joined({quoted(text), " is beyond the range of a double"})};
  if (r.state == scanned_real::malformed) return failure{joined({quoted(text), " is not a number"})};
  if (!(r.value >= 0.0 && r.value <= 1.0)) return failure{joined({quoted(text), " is not in [0, 1]"})};  // NaN too
  return r.value;
}

checked<double> parse_seconds(std::string_view text) {
  if (text.empty()) return failure{"empty value, expected a number of seconds"};
  const scanned_real r = scan_real(text);
  // "1e999" is refused here, but "inf" scans as a number and fails the range test.
  if (r.state != scanned_real::number) return failure{joined({quoted(text), " is not a number of seconds"})};
  if (!(r.value >= 0.001 && r.value <= 1e6)) return failure{joined({quoted(text), " is not in 0.001 to 1e6 seconds"})};  // NaN too
  return r.value;
}

// `range` is only message text, never compared with min and max, so it must be changed together
// with them.
checked<double> parse_real(std::string_view text, double min, double max, std::string_view range) {
  const scanned_real r = scan_real(text);
  if (text.empty() || r.state != scanned_real::number || !std::isfinite(r.value)) {
    return failure{joined({quoted(text), " is not a number"})};
  }
  if (!(r.value >= min && r.value <= max)) return failure{joined({quoted(text), " is not between ", range})};
  return r.value;
}

}  // namespace vpscan
