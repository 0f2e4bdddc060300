#pragma once

// A program's reference lines as text.

#include <sstream>
#include <string>

#include "programs/reference_cases.hpp"

namespace vpscan {

// What write_reference_lines writes for `list`.
inline std::string reference_text(reference_list list) {
  std::ostringstream out;
  write_reference_lines(out, list);
  return out.str();
}

}  // namespace vpscan
