#pragma once

// Pieces of one-line reasons: text joined from parts, a value quoted as the reasons quote it, and a
// count with its noun.
// Built by appending: GCC 12 warns falsely (-Wrestrict) on operator+ chains of short strings.

#include <initializer_list>
#include <string>
#include <string_view>

namespace vpscan {

// The parts one after the other.
inline std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

// `text` in single quotes: 'text'.
inline std::string quoted(std::string_view text) { return joined({"'", text, "'"}); }

// A count and its noun, plural (an added s) unless the count is 1: "1 point", "0 points", "2 slots".
inline std::string counted(unsigned long long count, std::string_view noun) {
  return joined({std::to_string(count), " ", noun, count == 1 ? "" : "s"});
}

}  // namespace vpscan
