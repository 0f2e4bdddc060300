/*
 * Wraps the project's parsers and checks as CLI11 validators and writes limits as text for the
 * reasons. A validator returns the reason for a refusal, and an empty string accepts the value.
 * Where a parser is used, its error text is what counts and the parsed value is dropped.
 */
#include "explorer/option_checks.hpp"

#include <charconv>
#include <cmath>

#include "io/number_parse.hpp"

namespace vpscan {

CLI::Validator count_in(std::uint64_t min, std::uint64_t max) {
  return CLI::Validator([min, max](std::string& text) { return parse_count(text, min, max).error(); }, "");
}

CLI::Validator real_in(double min, double max) {
  // Built once, when the validator is made, and copied into it for each later check.
  const std::string range = limit_text(min) + " and " + limit_text(max);
  return CLI::Validator([min, max, range](std::string& text) { return parse_real(text, min, max, range).error(); }, "");
}

CLI::Validator seconds() {
  return CLI::Validator([](std::string& text) { return parse_seconds(text).error(); }, "");
}

CLI::Validator fraction() {
  return CLI::Validator([](std::string& text) { return parse_fraction(text).error(); }, "");
}

CLI::Validator fraction_or_input() {
  return CLI::Validator([](std::string& text) { return text == "-" ? std::string() : parse_fraction(text).error(); }, "");
}

CLI::Validator checked_by(std::string (*check)(std::string_view)) {
  return CLI::Validator([check](std::string& text) { return check(text); }, "");
}

CLI::Validator one_of(std::vector<std::string> choices) {
  return CLI::Validator(
      [choices](std::string& text) -> std::string {
        for (const std::string& choice : choices) {
          if (text == choice) return "";
        }
        std::string list;
        for (const std::string& choice : choices) list += (list.empty() ? "" : ", ") + choice;
        return "'" + text + "' is not one of " + list;
      },
      "");
}

CLI::Validator file_name() {
  return CLI::Validator([](std::string& text) { return text.empty() ? std::string("empty file name") : ""; }, "");
}

std::string limit_text(double value) {
  double power = 1e7;  // each power of ten up to 10^22 is exact, and so is its product by 10
  // Equality is exact: 1e7 gives "10^7", while 2e7 matches no power and is written further down as
  // "20000000".
  for (int exponent = 7; exponent <= 22; ++exponent, power *= 10.0) {
    if (value == power) return "10^" + std::to_string(exponent);
  }
  // The bound of 2^53 keeps the cast within 64 bits and exact; larger whole numbers that are no
  // power of ten go to to_chars.
  if (value == std::trunc(value) && std::fabs(value) < 0x1p53) return std::to_string(static_cast<std::int64_t>(value));
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

std::string limit_text(std::uint64_t value) { return limit_text(static_cast<double>(value)); }

}  // namespace vpscan
