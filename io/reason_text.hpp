#pragma once

// Pieces of one-line reasons: text joined from parts, and a value quoted as the reasons quote it.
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

}  // namespace vpscan
