#pragma once

// Decimal text of a double that reads back to the same bits: %.17g.

#include <cstdio>
#include <string>

namespace vpscan {

// "%.17g" of x: 17 significant digits, enough for every double to round-trip; -0 stays "-0".
inline std::string exact_number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

}  // namespace vpscan
